/*
 * Reads and writes the application's settings as one flat JSON object, although they live in two
 * tables: the `config` row and the account it marks as active. Reading joins the two and fills
 * gaps with defaults. Saving goes through tables of accepted keys that turn each member into a
 * column assignment, first for `config`, then for the active account, inside one transaction. A
 * merging save reads the stored object, lays the new members over it and writes the result. API
 * keys are sealed on the way in and opened on the way out.
 */
#include "database/settings.h"

#include <array>
#include <optional>
#include <vector>

#include "base/json_describe.h"
#include "base/text.h"
#include "database/json_text.h"
#include "database/sqlite.h"
#include "platform/keyring.h"

namespace tabrivo {

namespace {

using json = nlohmann::json;

constexpr std::string_view kDpapiMarker = "dpapi:";

// Sealing writes this prefix and opening looks for it; both take it from here so that they agree.
std::string sealed_marker() { return std::string(keyring::kScheme) + ":"; }

const json& default_week() {
  static const json week = json::parse(R"({"1":8,"2":8,"3":8,"4":8,"5":8,"6":0,"0":0})");
  return week;
}

enum class Kind {
  Text,     // a JSON string
  Integer,  // a JSON integer that fits 64 signed bits
  Number,   // any JSON number, stored as a float
  Json,     // any value, stored as its compact JSON text
  Key,      // a JSON string, stored protected
  Flag,     // any value: a boolean as it is, an integer true unless 0, anything else false
};

// The key is joined into the UPDATE text as a column name, so it must be a literal from the tables
// below and not a name taken from the settings.
struct Assignment {
  const char* key;  // also the column's name
  Kind kind;
};

constexpr std::array<Assignment, 11> kConfigAssignments = {{
    {"language", Kind::Text},
    {"font_size", Kind::Text},
    {"active_account_id", Kind::Integer},
    {"timer_reminder_minutes", Kind::Integer},
    {"timer_rounding_minutes", Kind::Integer},
    {"theme", Kind::Text},
    {"last_project_id", Kind::Integer},
    {"last_nav_stack", Kind::Json},
    {"weekly_goal", Kind::Number},
    {"daily_goal", Kind::Number},
    {"working_days", Kind::Json},
}};

constexpr std::array<Assignment, 4> kAccountAssignments = {{
    {"url", Kind::Text},
    {"api_key", Kind::Key},
    {"default_activity_id", Kind::Integer},
    {"show_subtasks_in_tabrivo", Kind::Flag},
}};

// The parameter a member gives its column, nullopt when its kind is not
// accepted (the column keeps its value).
Result<std::optional<sql::Param>> parameter(const json& v, Kind kind) {
  using Out = std::optional<sql::Param>;
  // JSON null is no accepted value for Text, Integer, Number or Key, so it leaves the column
  // alone. Json stores it as the text "null", and Flag stores 0.
  switch (kind) {
    case Kind::Text:
      if (v.is_string()) return Out(v.get<std::string>());
      return Out{};
    case Kind::Integer:
      if (auto n = json_i64(v)) return Out(*n);
      return Out{};
    case Kind::Number:
      if (v.is_number()) return Out(v.get<double>());
      return Out{};
    case Kind::Json:
      return Out(compact_json(v));
    case Kind::Key: {
      if (!v.is_string()) return Out{};
      Result<std::string> sealed = seal_api_key(v.get_ref<const std::string&>());
      // Failing to seal is an error that ends the save, unlike a value of the wrong type, which is
      // just skipped.
      if (!sealed) return std::move(sealed).take_error();
      return Out(std::move(*sealed));
    }
    case Kind::Flag: {
      bool on = false;
      if (v.is_boolean()) {
        on = v.get<bool>();
      } else if (auto n = json_i64(v)) {
        on = *n != 0;
      }
      return Out(std::int64_t{on ? 1 : 0});
    }
  }
  return Out{};
}

// Runs "UPDATE {table} SET {fragments} WHERE id = ?" over the members of
// `settings` that have an accepted kind; nothing when none has.
template <std::size_t N>
Status update_row(sqlite3* db, std::string_view table, const std::array<Assignment, N>& assignments,
                  const json& settings, std::int32_t id) {
  std::string sets;
  std::vector<sql::Param> params;
  // Fragments and parameters grow in step, in the order of the assignment table.
  // {"daily_goal":6,"language":"en","theme":5} gives "language = ?, daily_goal = ?" with "en" and
  // 6.0; the theme is skipped as it is not a string.
  for (const Assignment& a : assignments) {
    auto it = settings.find(a.key);
    if (it == settings.end()) continue;
    Result<std::optional<sql::Param>> p = parameter(*it, a.kind);
    if (!p) return std::move(p).take_error();
    if (!*p) continue;
    if (!sets.empty()) sets += ", ";
    sets += std::string(a.key) + " = ?";
    params.push_back(std::move(**p));
  }
  // An UPDATE with an empty SET list is not valid SQL.
  if (params.empty()) return ok_status();
  // Goes last to match the placeholder in the WHERE clause.
  params.emplace_back(std::int64_t{id});
  return sql::execute(db, "UPDATE " + std::string(table) + " SET " + sets + " WHERE id = ?", params);
}

// The JSON library treats 1 and 1.0 as equal; the second test keeps an integer and a float apart.
bool same_value(const json& a, const json& b) { return a == b && a.is_number_float() == b.is_number_float(); }

Status save_config_rows(sqlite3* db, const json& settings);

}  // namespace

Result<std::string> seal_api_key(std::string_view key) {
  Result<std::string> sealed = keyring::protect(key);
  if (!sealed) return std::move(sealed).take_error();
  return sealed_marker() + keyring::to_base64(*sealed);
}

std::optional<std::string> open_api_key(std::string_view stored) {
  const std::string marker = sealed_marker();
  if (stored.starts_with(marker)) {
    std::optional<std::string> bytes = keyring::from_base64(stored.substr(marker.size()));
    if (!bytes) return std::nullopt;
    Result<std::string> plain = keyring::unprotect(*bytes);
    // The key goes into a JSON string, which must be UTF-8, so opened bytes that are not count as
    // a key that cannot be opened.
    if (!plain || !is_utf8(*plain)) return std::nullopt;
    return std::move(*plain);
  }
  // Protected for a Windows user: nothing here can open it.
  if (stored.starts_with(kDpapiMarker)) return std::nullopt;
  return std::string(stored);
}

Result<json> get_config(sqlite3* db) {
  // The LEFT JOIN keeps the settings row when no account is active or the id names none; the
  // account columns are then NULL and take their fallbacks. The column numbers used below follow
  // this SELECT list, so a new column belongs at its end.
  Result<sql::Statement> s = sql::query_row(
      db,
      "SELECT c.language, c.font_size, c.active_account_id, a.url, a.api_key, a.default_activity_id, "
      "a.show_subtasks_in_tabrivo, c.timer_reminder_minutes, c.theme, c.last_project_id, c.last_nav_stack, "
      "c.weekly_goal, c.daily_goal, c.working_days, c.timer_rounding_minutes "
      "FROM config c LEFT JOIN accounts a ON c.active_account_id = a.id LIMIT 1");
  if (!s) return std::move(s).take_error();

  auto text_or = [&](int col, const json& fallback) -> json {
    Result<std::string> t = s->text(col);
    return t ? json(std::move(*t)) : fallback;
  };
  auto i32_or = [&](int col, const json& fallback) -> json {
    Result<std::int32_t> n = s->i32(col);
    return n ? json(*n) : fallback;
  };
  auto f64_or = [&](int col, double fallback) -> json {
    Result<double> n = s->f64(col);
    return json(n ? *n : fallback);
  };
  // The two fallbacks differ: `not_text` is parsed when the column holds no text, while
  // `unparsable` is returned when the parse fails. For `working_days`, NULL gives {} but broken
  // text gives the default week.
  auto parsed_or = [&](int col, const char* not_text, const json& unparsable) -> json {
    Result<std::string> t = s->text(col);
    std::optional<json> v = parse_json_text(t ? std::string_view(*t) : std::string_view(not_text));
    if (v) return std::move(*v);
    return unparsable;
  };

  // Stays null both when no key is stored and when the stored one cannot be opened. Since a null
  // is skipped on saving, a merging save then keeps the stored form instead of overwriting it.
  json api_key = nullptr;
  if (Result<std::string> stored = s->text(4); stored) {
    if (std::optional<std::string> key = open_api_key(*stored)) api_key = std::move(*key);
  }
  Result<bool> subtasks = s->boolean(6);

  json out = json::object();
  out["language"] = text_or(0, "es");
  out["font_size"] = text_or(1, "normal");
  out["active_account_id"] = i32_or(2, nullptr);
  out["url"] = text_or(3, nullptr);
  out["api_key"] = std::move(api_key);
  out["default_activity_id"] = i32_or(5, nullptr);
  out["show_subtasks_in_tabrivo"] = subtasks ? *subtasks : false;
  out["timer_reminder_minutes"] = i32_or(7, 60);
  out["theme"] = text_or(8, "light");
  out["last_project_id"] = i32_or(9, nullptr);
  out["last_nav_stack"] = parsed_or(10, "[]", json::array());
  out["weekly_goal"] = f64_or(11, 40.0);
  out["daily_goal"] = f64_or(12, 8.0);
  out["working_days"] = parsed_or(13, "{}", default_week());
  out["timer_rounding_minutes"] = i32_or(14, 0);
  return out;
}

Status save_config(sqlite3* db, const json& settings) {
  if (!settings.is_object()) return ok_status();
  // The settings row and the active account change together or not at all.
  return sql::transaction(db, [&] { return save_config_rows(db, settings); });
}

namespace {

Status save_config_rows(sqlite3* db, const json& settings) {
  std::int32_t row_id = 1;
  if (Result<sql::Statement> q = sql::query_row(db, "SELECT id FROM config LIMIT 1"); q) {
    if (Result<std::int32_t> id = q->i32(0); id) row_id = *id;
  }

  // Must run before the active account is read: a new `active_account_id` in the settings decides
  // which account the remaining keys go to.
  if (Status st = update_row(db, "config", kConfigAssignments, settings, row_id); !st) return st;

  std::optional<std::int32_t> active;
  // Read back from the row, because the settings may lack the id or hold one that was not
  // accepted.
  if (Result<sql::Statement> q =
          sql::query_row(db, "SELECT active_account_id FROM config WHERE id = ?", {std::int64_t{row_id}});
      q) {
    if (Result<std::int32_t> id = q->i32(0); id) active = *id;
  }
  if (active) return update_row(db, "accounts", kAccountAssignments, settings, *active);

  auto url = settings.find("url");
  auto key = settings.find("api_key");
  // Both texts are needed, as the `accounts` table allows NULL in neither column.
  if (url == settings.end() || key == settings.end() || !url->is_string() || !key->is_string()) {
    return ok_status();
  }
  // Runs inside save_config's transaction, so if linking the account to the settings row fails,
  // the new account is undone too.
  Result<std::int64_t> added =
      add_account(db, "Principal", url->get_ref<const std::string&>(), key->get_ref<const std::string&>());
  if (!added) return std::move(added).take_error();
  auto new_id = static_cast<std::int32_t>(*added);
  return sql::execute(db, "UPDATE config SET active_account_id = ? WHERE id = ?",
                      {std::int64_t{new_id}, std::int64_t{row_id}});
}

}  // namespace

json merge_settings(json base, const json& data) {
  if (!base.is_object()) base = json::object();
  if (!data.is_object()) return base;
  // Has to happen before the overlay, so account keys given in `data` itself survive. With stored
  // account 1 and its `url`, {"active_account_id":2} yields no `url`, and account 2 keeps its own
  // instead of receiving that of account 1.
  if (auto it = data.find("active_account_id"); it != data.end()) {
    auto was = base.find("active_account_id");
    // An absent stored id counts as null, so sending null when none is stored is not a switch.
    if (!same_value(*it, was != base.end() ? *was : json(nullptr))) {
      for (const char* k : {"url", "api_key", "default_activity_id", "show_subtasks_in_tabrivo"})
        base.erase(k);
    }
  }
  // Members are replaced whole, not merged deeper: a `working_days` with one day replaces all
  // seven.
  for (auto it = data.begin(); it != data.end(); ++it) base[it.key()] = it.value();
  return base;
}

Status merge_config(sqlite3* db, const json& data) {
  // A settings row that cannot be read is no reason to refuse the save.
  Result<json> stored = get_config(db);
  return save_config(db, merge_settings(stored ? std::move(*stored) : json::object(), data));
}

Result<json> get_accounts(sqlite3* db) {
  // `api_key` is not selected, so the list carries no keys, sealed or open.
  return sql::collect_rows<std::int32_t, std::string, std::string>(
      db, "SELECT id, name, url FROM accounts", {}, json::array(),
      [](json& list, std::int32_t id, std::string name, std::string url) {
        list.push_back(json{{"id", id}, {"name", std::move(name)}, {"url", std::move(url)}});
      });
}

Result<std::int64_t> add_account(sqlite3* db, std::string_view name, std::string_view url,
                                 std::string_view api_key) {
  // Sealing comes first, so a failure there leaves no account row behind.
  Result<std::string> sealed = seal_api_key(api_key);
  if (!sealed) return std::move(sealed).take_error();
  return sql::insert(db, "INSERT INTO accounts (name, url, api_key) VALUES (?, ?, ?)",
                     {std::string(name), std::string(url), std::move(*sealed)});
}

Status delete_account(sqlite3* db, std::int32_t id) {
  return sql::execute(db, "DELETE FROM accounts WHERE id = ?", {std::int64_t{id}});
}

}  // namespace tabrivo
