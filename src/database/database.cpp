/*
 * Opens the SQLite file and makes its schema ready before the caller gets the connection. Opening
 * checks the path, creates the folder, takes the handle and sets the lock wait. The schema step
 * then creates missing tables, adds missing `config` columns, and puts default rows into
 * `board_columns` and `config` if they are empty. It looks at what exists before each change, so
 * it can run at every start. A failure on the way returns an error, and the handle closes with the
 * local Database.
 */
#include "database/database.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/os.h"
#include "database/sqlite.h"

namespace tabrivo {

namespace {

// Each column definition on a line of its own, indented by 16 spaces; the
// closing parenthesis on a line indented by 12.
std::string create_statement(std::string_view table, std::initializer_list<std::string_view> columns) {
  // IF NOT EXISTS leaves an existing table exactly as it is, even when the column list here has
  // grown; that is why `config` also needs its migrations.
  std::string sql = "CREATE TABLE IF NOT EXISTS " + std::string(table) + " (";
  std::size_t i = 0;
  for (std::string_view c : columns) {
    sql += "\n                ";
    sql += c;
    // The counter is raised before the comparison, so the last definition gets no comma, which
    // SQLite would reject.
    if (++i < columns.size()) sql += ",";
  }
  sql += "\n            )";
  return sql;
}

// A column added here must also go into kConfigMigrations, or stores that already have a `config`
// table will lack it.
const std::string& create_config() {
  static const std::string sql = create_statement(
      "config", {"id INTEGER PRIMARY KEY", "active_account_id INTEGER", "language TEXT DEFAULT 'es'",
                 "font_size TEXT DEFAULT 'normal'", "theme TEXT DEFAULT 'light'",
                 "timer_reminder_minutes INTEGER DEFAULT 60", "timer_rounding_minutes INTEGER DEFAULT 0",
                 "last_project_id INTEGER", "last_nav_stack TEXT", "weekly_goal REAL DEFAULT 40",
                 "daily_goal REAL DEFAULT 8",
                 R"(working_days TEXT DEFAULT '{"1":8,"2":8,"3":8,"4":8,"5":8,"6":0,"0":0}')"});
  return sql;
}

const std::array<std::string, 4>& create_other_tables() {
  static const std::array<std::string, 4> sql = {
      create_statement("accounts",
                       {"id INTEGER PRIMARY KEY AUTOINCREMENT", "name TEXT NOT NULL", "url TEXT NOT NULL",
                        "api_key TEXT NOT NULL", "default_activity_id INTEGER",
                        "show_subtasks_in_tabrivo BOOLEAN DEFAULT 0"}),
      create_statement("saved_filters",
                       {"id INTEGER PRIMARY KEY AUTOINCREMENT", "account_id INTEGER", "name TEXT NOT NULL",
                        "filter_data TEXT NOT NULL", "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP"}),
      create_statement("priority_colors", {"priority_id INTEGER PRIMARY KEY", "color_hex TEXT NOT NULL"}),
      create_statement("board_columns", {"id TEXT PRIMARY KEY", "title TEXT NOT NULL", "status_id INTEGER",
                                         "display_order INTEGER NOT NULL"}),
  };
  return sql;
}

// Pairs a column name, looked up among those the table has, with the statement that adds it when
// absent.
struct Migration {
  std::string_view column;
  std::string_view sql;
};

// Columns that later versions added to `config`, in the order they are checked.
constexpr std::array<Migration, 7> kConfigMigrations = {{
    {"theme", "ALTER TABLE config ADD COLUMN theme TEXT DEFAULT 'light'"},
    {"last_project_id", "ALTER TABLE config ADD COLUMN last_project_id INTEGER"},
    {"last_nav_stack", "ALTER TABLE config ADD COLUMN last_nav_stack TEXT"},
    {"weekly_goal", "ALTER TABLE config ADD COLUMN weekly_goal REAL DEFAULT 40"},
    {"daily_goal", "ALTER TABLE config ADD COLUMN daily_goal REAL DEFAULT 8"},
    {"working_days",
     R"(ALTER TABLE config ADD COLUMN working_days TEXT DEFAULT '{"1":8,"2":8,"3":8,"4":8,"5":8,"6":0,"0":0}')"},
    {"timer_rounding_minutes", "ALTER TABLE config ADD COLUMN timer_rounding_minutes INTEGER DEFAULT 0"},
}};

struct DefaultColumn {
  const char* id;
  const char* title;
};
// Array order becomes `display_order`, so these rows get 0 to 3.
constexpr std::array<DefaultColumn, 4> kDefaultColumns = {{
    {"col_todo", "To Do"},
    {"col_progress", "In Progress"},
    {"col_review", "Review"},
    {"col_done", "Done"},
}};

// The table name is joined into the text, so it must be a fixed name from the code and not outside
// input.
Result<std::vector<std::string>> table_columns(sqlite3* db, std::string_view table) {
  // Each row of the pragma is (cid, name, ...).
  return sql::collect_rows<std::int64_t, std::string>(
      db, "PRAGMA table_info(" + std::string(table) + ")", {}, std::vector<std::string>{},
      [](std::vector<std::string>& names, std::int64_t, std::string name) {
        names.push_back(std::move(name));
      });
}

Result<std::int64_t> count_rows(sqlite3* db, std::string_view sql) {
  Result<sql::Statement> s = sql::query_row(db, sql);
  if (!s) return std::move(s).take_error();
  return s->i64(0);
}

// `config` has to exist before its columns can be listed, and both tables that get default rows
// have to exist before their rows are counted.
Status bring_up_to_date(sqlite3* db) {
  if (Status st = sql::execute(db, create_config()); !st) return st;

  // Read once, before any ALTER. A table just created above already has every migrated column, so
  // the loop then runs nothing.
  Result<std::vector<std::string>> present = table_columns(db, "config");
  if (!present) return std::move(present).take_error();
  for (const Migration& m : kConfigMigrations) {
    if (std::find(present->begin(), present->end(), m.column) != present->end()) continue;
    if (Status st = sql::execute(db, m.sql); !st) return st;
  }

  for (const std::string& create : create_other_tables()) {
    if (Status st = sql::execute(db, create); !st) return st;
  }

  Result<std::int64_t> columns = count_rows(db, "SELECT COUNT(*) FROM board_columns");
  if (!columns) return std::move(columns).take_error();
  // Only an empty table is filled, so a saved layout is kept. Saving an empty column list
  // therefore brings these four back at the next opening.
  if (*columns == 0) {
    std::int64_t order = 0;
    for (const DefaultColumn& c : kDefaultColumns) {
      Status st = sql::execute(
          db, "INSERT INTO board_columns (id, title, status_id, display_order) VALUES (?, ?, ?, ?)",
          {std::string(c.id), std::string(c.title), sql::null_param, order++});
      if (!st) return st;
    }
  }

  Result<std::int64_t> configs = count_rows(db, "SELECT COUNT(*) FROM config");
  if (!configs) return std::move(configs).take_error();
  // get_config fails on a table without a row, so one is put in place; the columns not named in
  // the INSERT take their schema defaults.
  if (*configs == 0) {
    if (Status st = sql::execute(db, "INSERT INTO config (language, theme) VALUES ('es', 'light')"); !st) {
      return st;
    }
  }
  return ok_status();
}

}  // namespace

void Database::Closer::operator()(sqlite3* db) const { sqlite3_close(db); }

Result<Database> Database::create(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  // A bare root such as "/" names a folder and could never be opened as a database file.
  if (path.empty() || path == path.root_path()) return make_error("Invalid database path");

  fs::path dir = path.parent_path();
  // A plain file name such as "a.db" has an empty parent and needs no folder made.
  if (!dir.empty()) {
    std::error_code ec;
    fs::file_status st = fs::status(dir, ec);
    // Any trouble reading the folder's status also leads to the creation attempt, so the error
    // returned is the one from creating it.
    if (ec || st.type() == fs::file_type::not_found) {
      ec.clear();
      fs::create_directories(dir, ec);
      if (ec) return make_error(os_error_text(ec.value()));
    }
  }

  sqlite3* raw = nullptr;
  // NOMUTEX turns off SQLite's own locking of the connection, so callers must not use it from two
  // threads at once. With URI set, a path beginning with "file:" is read as a URI.
  int rc = sqlite3_open_v2(path.c_str(), &raw,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  // SQLite usually hands back a handle even when opening fails, so it is owned before `rc` is
  // looked at.
  Database db(raw);  // closes the handle on every path below
  if (rc != SQLITE_OK) {
    // The handle is null when SQLite could not allocate it; the message then has to come from the
    // code alone.
    return make_error(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
  }
  // A statement that meets another connection's lock retries for up to 5000 ms before it fails as
  // busy.
  if (sqlite3_busy_timeout(raw, 5000) != SQLITE_OK) return make_error(sqlite3_errmsg(raw));
  if (Status st = bring_up_to_date(raw); !st) return std::move(st).take_error();
  return db;
}

}  // namespace tabrivo
