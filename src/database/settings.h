#pragma once
// The settings row of `config` joined with the active account, and the accounts.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/result.h"

struct sqlite3;

namespace tabrivo {

// The settings object: every key, a default in place of a stored value that is
// missing or of the wrong kind. Fails only when the query cannot run or the
// table holds no row.
Result<nlohmann::json> get_config(sqlite3* db);

// Writes the keys of `settings` that have an accepted kind to the settings row
// and the active account; with no active account, a `url` and `api_key` create
// the account "Principal". A value that is not an object changes nothing.
Status save_config(sqlite3* db, const nlohmann::json& settings);

// What a save of `data` writes: the stored settings with `data` laid over
// them. Switching `active_account_id` first drops the previous account's keys.
nlohmann::json merge_settings(nlohmann::json base, const nlohmann::json& data);

// Reads, merges and writes, as one operation of the caller's lock hold.
Status merge_config(sqlite3* db, const nlohmann::json& data);

Result<nlohmann::json> get_accounts(sqlite3* db);
Result<std::int64_t> add_account(sqlite3* db, std::string_view name, std::string_view url,
                                 std::string_view api_key);
Status delete_account(sqlite3* db, std::int32_t id);

// The stored form of an API key: "sodium:" and the Base64 of the sealed bytes.
Result<std::string> seal_api_key(std::string_view key);
// The key a stored value stands for: a sealed form opened, a plain-text key of
// an older store as it is; nullopt when it cannot be opened here.
std::optional<std::string> open_api_key(std::string_view stored);

}  // namespace tabrivo
