/*
 * Opens stores in a temporary home and then inspects the resulting file through RawDb, a second
 * connection that bypasses the code under test. The tests compare stored schema text and default
 * rows, and use the file's change counter to show that opening an up-to-date store writes nothing.
 * They also cover adding columns to an older config table, refilling emptied tables, refused paths
 * and waiting for a lock. Most of them close the Database by ending its scope before they reopen
 * or examine the file.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "database/board.h"
#include "database/database.h"
#include "support/store_support.h"

namespace tabrivo {
namespace {

using test::RawDb;
using test::StoreHome;

// The schema as the file must hold it (SQLite keeps the text as written,
// without its IF NOT EXISTS).
const char* const kConfigSql =
    "CREATE TABLE config (\n"
    "                id INTEGER PRIMARY KEY,\n"
    "                active_account_id INTEGER,\n"
    "                language TEXT DEFAULT 'es',\n"
    "                font_size TEXT DEFAULT 'normal',\n"
    "                theme TEXT DEFAULT 'light',\n"
    "                timer_reminder_minutes INTEGER DEFAULT 60,\n"
    "                timer_rounding_minutes INTEGER DEFAULT 0,\n"
    "                last_project_id INTEGER,\n"
    "                last_nav_stack TEXT,\n"
    "                weekly_goal REAL DEFAULT 40,\n"
    "                daily_goal REAL DEFAULT 8,\n"
    "                working_days TEXT DEFAULT '{\"1\":8,\"2\":8,\"3\":8,\"4\":8,\"5\":8,\"6\":0,\"0\":0}'\n"
    "            )";
// The comparison is exact, so the line breaks and indentation are part of the expected text.
// AUTOINCREMENT makes SQLite add its own sqlite_sequence table, which the schema query has to
// leave out.
const char* const kAccountsSql =
    "CREATE TABLE accounts (\n"
    "                id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "                name TEXT NOT NULL,\n"
    "                url TEXT NOT NULL,\n"
    "                api_key TEXT NOT NULL,\n"
    "                default_activity_id INTEGER,\n"
    "                show_subtasks_in_tabrivo BOOLEAN DEFAULT 0\n"
    "            )";
const char* const kSavedFiltersSql =
    "CREATE TABLE saved_filters (\n"
    "                id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "                account_id INTEGER,\n"
    "                name TEXT NOT NULL,\n"
    "                filter_data TEXT NOT NULL,\n"
    "                created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP\n"
    "            )";
const char* const kPriorityColorsSql =
    "CREATE TABLE priority_colors (\n"
    "                priority_id INTEGER PRIMARY KEY,\n"
    "                color_hex TEXT NOT NULL\n"
    "            )";
// A text primary key makes SQLite create an index by itself, one with no SQL text of its own.
const char* const kBoardColumnsSql =
    "CREATE TABLE board_columns (\n"
    "                id TEXT PRIMARY KEY,\n"
    "                title TEXT NOT NULL,\n"
    "                status_id INTEGER,\n"
    "                display_order INTEGER NOT NULL\n"
    "            )";

using Rows = std::vector<std::vector<std::string>>;

// Listed in insertion order, which the queries read back by rowid. The status is null in all four,
// so no default column is tied to a status.
const Rows kDefaultColumns = {{"col_todo", "To Do", "<null>", "0"},
                              {"col_progress", "In Progress", "<null>", "1"},
                              {"col_review", "Review", "<null>", "2"},
                              {"col_done", "Done", "<null>", "3"}};

// The header's file change counter: it moves with every write transaction.
std::string change_counter(const std::filesystem::path& db) {
  // The counter is the four bytes at offset 24 of the SQLite header, hence 28 bytes read and the
  // last four kept. They are only compared for equality, so their byte order does not matter.
  std::ifstream in(db, std::ios::binary);
  std::string header(28, '\0');
  in.read(header.data(), 28);
  return header.substr(24, 4);
}

TEST(DatabaseOpen, FreshProfileGetsFolderSchemaAndDefaultRows) {
  StoreHome home;
  // Makes sure that the folder found afterwards was created by opening the store, not by the test
  // home.
  ASSERT_FALSE(std::filesystem::exists(home.db_path().parent_path()));
  Database db = home.open();
  ASSERT_TRUE(std::filesystem::is_regular_file(home.db_path()));

  RawDb raw(home.db_path());
  // Ordering by rowid lists the tables in the order they were created, so that order is part of
  // the check.
  EXPECT_EQ(raw.rows("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence' "
                     "ORDER BY rowid"),
            (Rows{{"config", kConfigSql},
                  {"accounts", kAccountsSql},
                  {"saved_filters", kSavedFiltersSql},
                  {"priority_colors", kPriorityColorsSql},
                  {"board_columns", kBoardColumnsSql}}));
  // Automatic indexes have a null sql column, so this counts only those made by a CREATE INDEX
  // statement, of which there should be none.
  EXPECT_EQ(raw.one("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"), "0");

  EXPECT_EQ(raw.rows("SELECT id, title, status_id, display_order FROM board_columns ORDER BY rowid"),
            kDefaultColumns);
  // typeof() tells a real null from a text that merely looks like one. It also shows that the
  // weekly goal, declared as REAL DEFAULT 40, is stored as a real number and reads as 40.0.
  EXPECT_EQ(
      raw.rows("SELECT id, typeof(active_account_id), language, font_size, theme, timer_reminder_minutes, "
               "timer_rounding_minutes, typeof(last_project_id), typeof(last_nav_stack), "
               "typeof(weekly_goal), weekly_goal, daily_goal, working_days FROM config"),
      (Rows{{"1", "null", "es", "normal", "light", "60", "0", "null", "null", "real", "40.0", "8.0",
             R"({"1":8,"2":8,"3":8,"4":8,"5":8,"6":0,"0":0})"}}));
}

TEST(DatabaseOpen, SecondOpenChangesNothing) {
  StoreHome home;
  { Database first = home.open(); }
  // Taken after the first Database is closed, so any later difference must come from the second
  // open.
  std::string before = change_counter(home.db_path());
  { Database second = home.open(); }
  EXPECT_EQ(change_counter(home.db_path()), before);
  RawDb raw(home.db_path());
  EXPECT_EQ(raw.one("SELECT sql FROM sqlite_master WHERE name = 'config'"), kConfigSql);
  EXPECT_EQ(raw.one("SELECT COUNT(*) FROM board_columns"), "4");
  EXPECT_EQ(raw.one("SELECT COUNT(*) FROM config"), "1");
}

TEST(DatabaseOpen, MigratesAnOldConfigTableOnce) {
  StoreHome home;
  // SQLite creates a missing file but not a missing folder, so the folder is made by hand before
  // the old store is written.
  std::filesystem::create_directories(home.db_path().parent_path());
  {
    RawDb old(home.db_path(), /*create=*/true);
    // A store from before `theme` and `weekly_goal` existed.
    old.exec(
        "CREATE TABLE config (id INTEGER PRIMARY KEY, active_account_id INTEGER, language TEXT DEFAULT 'es', "
        "font_size TEXT DEFAULT 'normal', timer_reminder_minutes INTEGER DEFAULT 60, "
        "timer_rounding_minutes INTEGER DEFAULT 0, last_project_id INTEGER, last_nav_stack TEXT, "
        "daily_goal REAL DEFAULT 8, working_days TEXT DEFAULT '{}');"
        "INSERT INTO config (language, daily_goal, working_days, last_nav_stack) "
        "VALUES ('en', 6, '{\"1\":4}', '[1]');");
  }
  { Database db = home.open(); }
  RawDb raw(home.db_path());
  // SQLite appends an added column to the stored CREATE text, so the old wording stays and theme
  // and weekly_goal stand at its end, in the order in which they were added.
  EXPECT_EQ(
      raw.one("SELECT sql FROM sqlite_master WHERE name = 'config'"),
      "CREATE TABLE config (id INTEGER PRIMARY KEY, active_account_id INTEGER, language TEXT DEFAULT 'es', "
      "font_size TEXT DEFAULT 'normal', timer_reminder_minutes INTEGER DEFAULT 60, "
      "timer_rounding_minutes INTEGER DEFAULT 0, last_project_id INTEGER, last_nav_stack TEXT, "
      "daily_goal REAL DEFAULT 8, working_days TEXT DEFAULT '{}', theme TEXT DEFAULT 'light', "
      "weekly_goal REAL DEFAULT 40)");
  // The existing row keeps its own values, such as the daily goal of 6 and its working days, and
  // takes the column defaults only for the two new columns.
  EXPECT_EQ(
      raw.rows("SELECT language, theme, weekly_goal, daily_goal, working_days, last_nav_stack FROM config"),
      (Rows{{"en", "light", "40.0", "6.0", R"({"1":4})", "[1]"}}));
  EXPECT_EQ(raw.one("SELECT COUNT(*) FROM config"), "1");

  // Once the columns are there, another open must not write at all.
  std::string before = change_counter(home.db_path());
  { Database again = home.open(); }
  EXPECT_EQ(change_counter(home.db_path()), before);
}

TEST(DatabaseOpen, EmptiedTablesGetTheirDefaultRowsBack) {
  StoreHome home;
  {
    Database db = home.open();
    // Saving an empty array is a valid way to remove every column, and the next open treats the
    // empty table like a new one. The config row has to be deleted through the raw connection.
    ASSERT_TRUE(save_columns(db.conn(), nlohmann::json::array()).ok());
    RawDb raw(home.db_path());
    raw.exec("DELETE FROM config");
  }
  { Database db = home.open(); }
  RawDb raw(home.db_path());
  EXPECT_EQ(raw.rows("SELECT id, title, status_id, display_order FROM board_columns ORDER BY rowid"),
            kDefaultColumns);
  EXPECT_EQ(raw.rows("SELECT id, language, theme FROM config"), (Rows{{"1", "es", "light"}}));
}

TEST(DatabaseOpen, RefusedPaths) {
  StoreHome home;
  // A regular file in the place where the last two cases need a folder.
  test::write_file(home.root() / "plain-file", "x");
  struct Case {
    std::filesystem::path path;
    std::string error;
  };
  const Case cases[] = {
      {"", "Invalid database path"},
      {"/", "Invalid database path"},
      // The folder exists, as a file: nothing is created, the engine refuses.
      {home.root() / "plain-file" / "tabrivo.db", "unable to open database file"},
      // A folder that cannot be created.
      {home.root() / "plain-file" / "sub" / "tabrivo.db", "Not a directory (os error 20)"},
  };
  // The error texts are compared in full. Neither of the first two paths has a file name, so they
  // are refused with a text of our own, while the others pass on the message of the engine or the
  // system.
  for (const Case& c : cases) {
    Result<Database> db = Database::create(c.path);
    ASSERT_FALSE(db.ok()) << c.path;
    EXPECT_EQ(db.error(), c.error) << c.path;
  }
}

TEST(DatabaseOpen, CreatesMissingAncestors) {
  StoreHome home;
  // None of the three folders exists beforehand, so creating only the direct parent would not be
  // enough.
  std::filesystem::path deep = home.root() / "a" / "b" / "c" / "tabrivo.db";
  Result<Database> db = Database::create(deep);
  ASSERT_TRUE(db.ok()) << db.error();
  EXPECT_TRUE(std::filesystem::is_regular_file(deep));
}

TEST(DatabaseOpen, WaitsForAnotherConnectionsLock) {
  StoreHome home;
  Database db = home.open();
  RawDb other(home.db_path());
  // The lock is taken before the thread starts, so the save below can't get in first. It then has
  // to wait out the 300 milliseconds until COMMIT instead of failing at once because the database
  // is busy.
  other.exec("BEGIN EXCLUSIVE");
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.exec("COMMIT");
  });
  Status saved = save_priority_color(db.conn(), 1, "#000000");
  // Joined before the result is checked, because destroying a thread that is still joinable ends
  // the whole program.
  release.join();
  EXPECT_TRUE(saved.ok()) << saved.error();
}

}  // namespace
}  // namespace tabrivo
