/*
 * Stores board columns, priority colours and saved filters in SQLite and hands them back as JSON.
 * Reads build a JSON array or object row by row. Saving columns replaces the whole table, so the
 * list is checked first, then the delete and the inserts share one transaction. Nothing is cached
 * here: each call works on the connection the caller passes.
 */
#include "database/board.h"

#include <limits>
#include <set>
#include <string>
#include <vector>

#include "base/json_describe.h"
#include "database/json_text.h"
#include "database/sqlite.h"

namespace tabrivo {

namespace {

using json = nlohmann::json;

// A null pointer covers both a non-object and an absent key. A key holding JSON null still gives a
// pointer, so callers must check the type as well.
const json* member(const json& element, const char* key) {
  if (!element.is_object()) return nullptr;
  auto it = element.find(key);
  return it == element.end() ? nullptr : &*it;
}

// A `title` that is absent or not a string becomes NULL, which the NOT NULL column refuses, so
// save_columns fails and the old columns stay.
sql::Param text_or_null(const json* v) {
  if (v != nullptr && v->is_string()) return v->get<std::string>();
  return sql::null_param;
}

sql::Param status_or_null(const json* v) {
  if (v == nullptr) return sql::null_param;
  std::optional<std::int64_t> n = json_i64(*v);
  // get_columns reads `status_id` back as 32 bits, so a wider number is stored as NULL, meaning no
  // status, instead of a value that could not be read.
  if (!n || *n < std::numeric_limits<std::int32_t>::min() || *n > std::numeric_limits<std::int32_t>::max()) {
    return sql::null_param;
  }
  return *n;
}

}  // namespace

Result<json> get_columns(sqlite3* db) {
  return sql::collect_rows<std::string, std::string, std::optional<std::int32_t>, std::int32_t>(
      db, "SELECT id, title, status_id, display_order FROM board_columns ORDER BY display_order", {},
      json::array(),
      [](json& list, std::string id, std::string title, std::optional<std::int32_t> status,
         std::int32_t order) {
        list.push_back(json{{"id", std::move(id)},
                            {"title", std::move(title)},
                            {"status_id", status ? json(*status) : json(nullptr)},
                            {"display_order", order}});
      });
}

Status save_columns(sqlite3* db, const json& columns) {
  if (!columns.is_array()) return make_error("the columns must be a list");
  // The whole list is checked while the old columns still stand: a column
  // without a text id, or an id given twice, could not be stored. (What else
  // the engine refuses rolls the whole save back.)
  std::set<std::string> ids;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const json* id = member(columns[i], "id");
    if (id == nullptr || !id->is_string()) {
      return make_error("column " + std::to_string(i) + " has no text `id`");
    }
    // insert() reports false for an id already in the set: for the ids a, b, a the error names
    // column 2, counting from 0.
    if (!ids.insert(id->get<std::string>()).second) {
      return make_error("column " + std::to_string(i) + " repeats the id `" + id->get<std::string>() + "`");
    }
  }
  return sql::transaction(db, [&]() -> Status {
    // The old rows must go first, because `id` is the primary key and a kept column would collide
    // with its own earlier row.
    if (Status st = sql::execute(db, "DELETE FROM board_columns"); !st) return st;
    // The place in the array decides the order; a `display_order` inside an element is ignored.
    std::int64_t position = 0;
    for (const json& element : columns) {
      Status st = sql::execute(
          db, "INSERT INTO board_columns (id, title, status_id, display_order) VALUES (?, ?, ?, ?)",
          {text_or_null(member(element, "id")), text_or_null(member(element, "title")),
           status_or_null(member(element, "status_id")), position++});
      if (!st) return st;
    }
    return ok_status();
  });
}

Result<json> get_priority_colors(sqlite3* db) {
  return sql::collect_rows<std::int32_t, std::string>(
      db, "SELECT priority_id, color_hex FROM priority_colors", {}, json::object(),
      [](json& colors, std::int32_t id, std::string color) {
        // JSON object keys are strings, so the id is written in decimal, and members sort as text:
        // "10" comes before "2".
        colors[std::to_string(id)] = std::move(color);
      });
}

Status save_priority_color(sqlite3* db, std::int32_t priority_id, std::string_view color_hex) {
  // `priority_id` is the primary key, so saving a colour again replaces the earlier row instead of
  // failing.
  return sql::execute(db, "INSERT OR REPLACE INTO priority_colors (priority_id, color_hex) VALUES (?, ?)",
                      {std::int64_t{priority_id}, std::string(color_hex)});
}

Result<json> get_saved_filters(sqlite3* db, std::int32_t account_id) {
  return sql::collect_rows<std::int32_t, std::string, std::string>(
      db, "SELECT id, name, filter_data FROM saved_filters WHERE account_id = ?", {std::int64_t{account_id}},
      json::array(), [](json& list, std::int32_t id, std::string name, const std::string& data) {
        // A filter whose text does not parse is listed with an empty object, so one bad row does
        // not cost the account its whole list.
        std::optional<json> value = parse_json_text(data);
        list.push_back(json{{"id", id},
                            {"name", std::move(name)},
                            {"filter_data", value ? std::move(*value) : json::object()}});
      });
}

Result<std::int64_t> save_filter(sqlite3* db, std::int32_t account_id, std::string_view name,
                                 const json& filter_data) {
  return sql::insert(db, "INSERT INTO saved_filters (account_id, name, filter_data) VALUES (?, ?, ?)",
                     {std::int64_t{account_id}, std::string(name), compact_json(filter_data)});
}

Status delete_filter(sqlite3* db, std::int32_t id) {
  return sql::execute(db, "DELETE FROM saved_filters WHERE id = ?", {std::int64_t{id}});
}

}  // namespace tabrivo
