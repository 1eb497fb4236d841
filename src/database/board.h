#pragma once
// Board columns, priority colours and saved filters.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/result.h"

struct sqlite3;

namespace tabrivo {

// The columns by ascending `display_order`.
Result<nlohmann::json> get_columns(sqlite3* db);
// Replaces every column with the elements of `columns` (a JSON array), each
// numbered by its position, in one transaction. Refuses, before anything is
// deleted, a list with an element whose `id` is not a string or is the `id`
// of an earlier element.
Status save_columns(sqlite3* db, const nlohmann::json& columns);

// One member per stored priority, keyed by its id in decimal.
Result<nlohmann::json> get_priority_colors(sqlite3* db);
Status save_priority_color(sqlite3* db, std::int32_t priority_id, std::string_view color_hex);

// The filters of one account, in the order they were saved.
Result<nlohmann::json> get_saved_filters(sqlite3* db, std::int32_t account_id);
Result<std::int64_t> save_filter(sqlite3* db, std::int32_t account_id, std::string_view name,
                                 const nlohmann::json& filter_data);
Status delete_filter(sqlite3* db, std::int32_t id);

}  // namespace tabrivo
