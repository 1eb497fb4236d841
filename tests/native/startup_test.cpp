// The log line format and sinks, and the real executable's start under Xvfb.
#include <glib.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <regex>

#include "host/host.h"
#include "lib/logging.h"
#include "support/shell_support.h"

namespace tabrivo {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(Logging, LinesCarryUtcTimeLevelAndOnDebugThreadAndTarget) {
  test::ScopedEnv env;
  env.set("TZ", "America/Santiago");  // a local zone must not change the time shown
  // The C library keeps its time zone until told to read TZ again; without this call the changed
  // variable might have no effect on the lines.
  tzset();
  // 2024-01-02 03:04:05.678 UTC
  const auto t = std::chrono::system_clock::time_point(std::chrono::milliseconds(1704164645678));
  struct Case {
    spdlog::level::level_enum level;
    std::string line;
  };
  // Only the debug line carries the thread number and the target. The milliseconds (.678) are cut
  // off, not rounded up, so the time stays 03:04:05.
  for (const auto& c : {Case{spdlog::level::err, "03:04:05 [ERROR] went wrong\n"},
                        Case{spdlog::level::warn, "03:04:05 [WARN] went wrong\n"},
                        Case{spdlog::level::info, "03:04:05 [INFO] went wrong\n"},
                        Case{spdlog::level::debug, "03:04:05 [DEBUG] (4242) WebKit: went wrong\n"}}) {
    EXPECT_EQ(logging::format_line(c.level, t, 4242, "WebKit", "went wrong"), c.line);
  }
  // An empty message still leaves the space after the level.
  EXPECT_EQ(logging::format_line(spdlog::level::info, t, 1, "x", ""), "03:04:05 [INFO] \n");
}

// One process-wide installation, so one test covers the sinks and the GLib route.
TEST(Logging, DebugGoesToTheFileOnlyInfoToBothErrorsToStderr) {
  test::TempDir dir;
  const fs::path file = dir / "app.log";
  // Text that must be gone after the installation, which shows that an existing file is emptied
  // and not appended to.
  test::write_file(file, "a line of an earlier run\n");
  ASSERT_TRUE(logging::install(file).ok());
  EXPECT_EQ(test::read_file(file), "");  // emptied at start

  // Both streams are captured together, so a record that goes to the wrong one is noticed.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  logging::emit(spdlog::level::debug, "tgt", "debug record");
  logging::emit(spdlog::level::info, "tgt", "info record");
  logging::emit(spdlog::level::warn, "tgt", "warn record");
  logging::emit(spdlog::level::err, "tgt", "error record");
  // Below debug, so it must appear in neither the streams nor the file.
  logging::emit(spdlog::level::trace, "tgt", "trace record");
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();

  // The time varies, so just its shape is matched. `regex_match` compares the complete text, which
  // means an extra, missing or swapped line fails the test too.
  const std::string t = R"(\d\d:\d\d:\d\d )";
  // The kernel's thread number, which is what the debug lines show; the records are emitted on
  // this same thread.
  const std::string tid = std::to_string(static_cast<long>(syscall(SYS_gettid)));
  EXPECT_TRUE(
      std::regex_match(out, std::regex(t + R"(\[INFO\] info record\n)" + t + R"(\[WARN\] warn record\n)")))
      << out;
  EXPECT_TRUE(std::regex_match(err, std::regex(t + R"(\[ERROR\] error record\n)"))) << err;
  EXPECT_TRUE(std::regex_match(
      test::read_file(file),
      std::regex(t + R"(\[DEBUG\] \()" + tid + R"(\) tgt: debug record\n)" + t + R"(\[INFO\] info record\n)" +
                 t + R"(\[WARN\] warn record\n)" + t + R"(\[ERROR\] error record\n)")))
      << test::read_file(file);

  // A second installation is refused quietly; the first sinks stay.
  const fs::path other = dir / "other.log";
  // The call still reports success, so the caller sees no error, but records keep going to the
  // first file and none reach the other.
  EXPECT_TRUE(logging::install(other).ok());
  logging::emit(spdlog::level::debug, "tgt", "after");
  EXPECT_EQ(test::read_file(other), "");
  EXPECT_NE(test::read_file(file).find("tgt: after\n"), std::string::npos);

  // GLib, GTK and WebKit records: the domain is the target; debug records only
  // when GLib itself would show them.
  test::ScopedEnv env;
  // Unset first, so that a value from the surrounding session cannot let the two hidden records
  // through.
  env.set("G_MESSAGES_DEBUG", std::nullopt);
  // Comes after the installation, because the routed GLib records are expected in the sinks set up
  // above.
  logging::route_glib_records();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  g_log("Gtk", G_LOG_LEVEL_WARNING, "gtk says %d", 3);
  g_log("WebKit", G_LOG_LEVEL_DEBUG, "hidden debug");
  g_log("Gtk", G_LOG_LEVEL_INFO, "hidden info");
  // Changed between two records without routing again: the variable has to be looked at for each
  // record, not once at the start.
  env.set("G_MESSAGES_DEBUG", "WebKit");
  g_log("WebKit", G_LOG_LEVEL_DEBUG, "shown debug");
  // GLib's critical level becomes ERROR and so goes to stderr, while `g_message` becomes INFO.
  g_log("GLib-GIO", G_LOG_LEVEL_CRITICAL, "critical thing");
  g_message("plain message");
  const std::string gout = testing::internal::GetCapturedStdout();
  const std::string gerr = testing::internal::GetCapturedStderr();
  const std::string log = test::read_file(file);
  EXPECT_NE(log.find("[WARN] gtk says 3\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[DEBUG] (" + tid + ") WebKit: shown debug\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[ERROR] critical thing\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[INFO] plain message\n"), std::string::npos) << log;
  // Both suppressed records contain "hidden", so one search covers the debug and the info record.
  EXPECT_EQ(log.find("hidden"), std::string::npos) << log;
  EXPECT_NE(gout.find("[WARN] gtk says 3\n"), std::string::npos) << gout;
  // A debug record that GLib would show still goes to the file alone, like the program's own debug
  // records.
  EXPECT_EQ(gout.find("shown debug"), std::string::npos) << gout;
  EXPECT_NE(gerr.find("[ERROR] critical thing\n"), std::string::npos) << gerr;
}

// --- the real executable -------------------------------------------------------

constexpr const char* kId = "com.Pellowen.tabrivo";

struct Table {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;
};

// Runs `sql` on the file and returns every row as texts ("NULL" for null).
std::vector<std::vector<std::string>> query(const fs::path& db_file, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3* db = nullptr;
  // Opened without the flag that creates files, so a missing store is reported as a failure and
  // not replaced by an empty database.
  if (sqlite3_open_v2(db_file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    // SQLite may hand out a connection even when opening fails, and that one has to be closed as
    // well.
    sqlite3_close(db);
    ADD_FAILURE() << "cannot open " << db_file;
    return rows;
  }
  sqlite3_stmt* st = nullptr;
  // Compiles the first statement of `sql` and no more. A DELETE gives no rows: the first step
  // carries it out and ends the loop.
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
  } else {
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        // The pointer is valid just until the next step, so the text is copied into the row at
        // once. It is null for an SQL NULL.
        const auto* t = sqlite3_column_text(st, i);
        row.emplace_back(t != nullptr ? reinterpret_cast<const char*>(t) : "NULL");
      }
      rows.push_back(std::move(row));
    }
  }
  // The statement must go before the connection, which cannot be closed fully while one is open.
  // After a failed prepare it is null, and finalizing that does nothing.
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// Runs the built program on a virtual display. The display is shared by the tests of this suite,
// while each test gets a fixture object and with it a temporary folder of its own, so no store
// carries over from one test to the next.
class Startup : public testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb_ = new test::Xvfb(); }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }

  void SetUp() override {
    // A fatal failure here keeps the test body from running, so a missing program gives one clear
    // message.
    ASSERT_TRUE(fs::exists(TABRIVO_BINARY)) << "no executable at " << TABRIVO_BINARY;
    ASSERT_TRUE(xvfb_->ok()) << "Xvfb did not start";
  }

  // Where the program is expected to keep its store and logs: the data home given by
  // `environment()`, then its identifier.
  fs::path data() const { return dir_ / "data" / kId; }

  // Sends data, config and cache into the temporary folder, so the real user's files stay
  // untouched. Without a Wayland display the program uses the X display of Xvfb, and in-memory
  // settings keep the desktop's own out of the test.
  std::map<std::string, std::optional<std::string>> environment() const {
    return {{"DISPLAY", xvfb_->display()},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"XDG_DATA_HOME", (dir_ / "data").string()},
            {"XDG_CONFIG_HOME", (dir_ / "config").string()},
            {"XDG_CACHE_HOME", (dir_ / "cache").string()},
            {"XDG_RUNTIME_DIR", std::nullopt},
            {"GSETTINGS_BACKEND", "memory"},
            {"NO_AT_BRIDGE", "1"},
            {"G_MESSAGES_DEBUG", std::nullopt}};
  }

  // Entries in `changes` replace those of `environment()`, and nullopt takes a variable away. The
  // child's working folder is the temporary one, which matters for relative paths.
  std::unique_ptr<test::Child> start(const std::map<std::string, std::optional<std::string>>& changes = {}) {
    auto env = environment();
    for (const auto& [k, v] : changes) env[k] = v;
    return std::make_unique<test::Child>(std::vector<std::string>{TABRIVO_BINARY}, env, dir_.path());
  }

  // Starts the app, waits until its set-up has opened a log file that `ready` accepts,
  // then stops it.
  void run_until_started(const std::function<bool(const std::string& log)>& ready) {
    // The wait also ends when the program exits, so a crash is reported at once and not after 60
    // s. The second check then tells a crash from a start. A failed ASSERT in here leaves this
    // helper, not the calling test.
    auto app = start();
    const fs::path log = data() / "logs" / "app.log";
    const bool started = test::wait_until(
        [&] { return !app->running() || (fs::exists(log) && ready(test::read_file(log))); }, 60s);
    ASSERT_TRUE(started) << "no log file within 60 s";
    ASSERT_TRUE(app->running()) << "ended early with " << app->wait(0ms).value_or(-1) << "\n" << app->err();
    app->signal(SIGTERM);
    // Waits for the real end, so callers can read the store and the log without the program still
    // writing to them.
    ASSERT_TRUE(app->wait(20s).has_value()) << "did not stop on SIGTERM";
  }

  // Expects the app to show its failure in a window of its own (closed here by the
  // stop request a logout would send), then to end with 101 and the message on stderr.
  void expect_startup_failure(const std::string& message,
                              const std::map<std::string, std::optional<std::string>>& changes = {}) {
    // The window and the message on stderr must both be there while the program still runs. The
    // exit code is checked after the stop request, since the program waits for the window to close
    // before it ends.
    auto app = start(changes);
    const bool shown =
        test::wait_until([&] { return !app->running() || window_titled(host::kStartupFailureTitle); }, 60s);
    ASSERT_TRUE(shown) << "no failure window within 60 s";
    ASSERT_TRUE(app->running()) << "ended without showing the failure: " << app->err();
    EXPECT_NE(app->err().find(message), std::string::npos) << app->err();
    app->signal(SIGTERM);
    // Waiting gives the exit code; nothing within 20 s means that the window ignored the request.
    const auto code = app->wait(20s);
    ASSERT_TRUE(code.has_value()) << "the failure window did not close on SIGTERM";
    EXPECT_EQ(*code, 101) << app->err();
    EXPECT_NE(app->err().find(message), std::string::npos) << app->err();
  }

  // Whether a top-level window of that title is on the test display.
  static bool window_titled(const std::string& title) {
    // Lists the window tree of the test display. Errors of the tool are thrown away, so a failed
    // run gives an empty listing and counts as "not there", which the callers' polling takes as
    // "try again".
    const std::string command = "xwininfo -root -tree -display " + xvfb_->display() + " 2>/dev/null";
    std::FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return false;
    std::string listing;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) listing.append(buffer, n);
    pclose(p);
    // The quotes around the title make it an exact match: "Tabrivo" is not found in a longer title
    // that contains it.
    return listing.find("\"" + title + "\"") != std::string::npos;
  }

  // Created once before the first test and deleted after the last, as starting a display for each
  // test would be slow.
  static test::Xvfb* xvfb_;
  test::TempDir dir_;
};

test::Xvfb* Startup::xvfb_ = nullptr;

// Pins the content of a fresh store: five tables, four columns in order and one config row.
// SQLite's own tables are left out. The query helper gives texts, so a number appears as "0" and a
// null as "NULL".
void expect_default_store(const fs::path& db) {
  EXPECT_EQ(query(db,
                  "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                  "ORDER BY name"),
            (std::vector<std::vector<std::string>>{
                {"accounts"}, {"board_columns"}, {"config"}, {"priority_colors"}, {"saved_filters"}}));
  // Ordering by rowid also checks that the columns were inserted in their display order.
  EXPECT_EQ(query(db, "SELECT id, title, status_id, display_order FROM board_columns ORDER BY rowid"),
            (std::vector<std::vector<std::string>>{{"col_todo", "To Do", "NULL", "0"},
                                                   {"col_progress", "In Progress", "NULL", "1"},
                                                   {"col_review", "Review", "NULL", "2"},
                                                   {"col_done", "Done", "NULL", "3"}}));
  EXPECT_EQ(query(db, "SELECT id, language, theme, font_size FROM config"),
            (std::vector<std::vector<std::string>>{{"1", "es", "light", "normal"}}));
}

TEST_F(Startup, FirstStartCreatesTheFolderTheStoreAndTheLog) {
  // Makes sure that the folder seen afterwards comes from the program and not from the fixture.
  ASSERT_FALSE(fs::exists(data()));
  // Any log will do, because the store is opened before the log; once the log exists the store can
  // be checked.
  run_until_started([](const std::string&) { return true; });
  EXPECT_TRUE(fs::is_directory(data()));
  EXPECT_TRUE(fs::is_directory(data() / "logs"));
  EXPECT_TRUE(fs::is_regular_file(data() / "logs" / "app.log"));
  expect_default_store(data() / "tabrivo.db");
}

TEST_F(Startup, ASecondStartEmptiesTheLogAndRestoresEmptiedDefaults) {
  run_until_started([](const std::string&) { return true; });
  const fs::path db = data() / "tabrivo.db";
  // Keeps the stored CREATE statements of the first start for comparison after the second.
  const auto schema = query(db, "SELECT name, sql FROM sqlite_master ORDER BY name");
  ASSERT_FALSE(schema.empty());
  // The tables stay but lose their rows, which is the state that the second start has to fill
  // again.
  query(db, "DELETE FROM board_columns");
  query(db, "DELETE FROM config");
  const fs::path log = data() / "logs" / "app.log";
  // A marker for the next start. The log of the first run still exists, so its presence alone
  // would not show that the second start has got that far.
  test::write_file(log, "a line of an earlier run\n");

  run_until_started([](const std::string& text) { return text.find("earlier run") == std::string::npos; });
  EXPECT_EQ(test::read_file(log).find("earlier run"), std::string::npos);
  // An ALTER would have rewritten the stored CREATE text.
  EXPECT_EQ(query(db, "SELECT name, sql FROM sqlite_master ORDER BY name"), schema);
  expect_default_store(db);
}

// The permission bits of a path, as octal text ("700").
std::string mode_of(const fs::path& p) {
  // `permissions()` without the mask could carry other bits. The mask leaves at most four octal
  // digits, which fit the buffer with the closing zero.
  char text[8];
  std::snprintf(text, sizeof text, "%o",
                static_cast<unsigned>(fs::status(p).permissions() & fs::perms::mask));
  return text;
}

TEST_F(Startup, TheDataFolderAndItsFilesAreTheUsersAlone) {
  run_until_started([](const std::string&) { return true; });
  const fs::path db = data() / "tabrivo.db";
  const fs::path log = data() / "logs" / "app.log";
  // The first pair fixes the element type, so the others can be written as plain braces. Folders
  // need 700 and files 600.
  for (const auto& [path, mode] :
       {std::pair{data(), "700"}, {data() / "logs", "700"}, {db, "600"}, {log, "600"}}) {
    EXPECT_EQ(mode_of(path), mode) << path << " after the first start";
  }

  // A store that an earlier version left readable by others is mended at start.
  const fs::path extra = data() / "webview" / "localstorage";
  // A folder two levels down with a file in it shows that the mending goes through the whole tree
  // and not just the paths the program itself creates.
  fs::create_directories(extra);
  test::write_file(extra / "data.sqlite3", "x");
  // These are the modes 755 for folders and, below, 644 for files, as a usual umask would leave
  // them.
  const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                    fs::perms::others_read | fs::perms::others_exec;
  const auto readable =
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
  for (const fs::path& folder : {data(), data() / "logs", extra}) fs::permissions(folder, open);
  for (const fs::path& file : {db, log, extra / "data.sqlite3"}) fs::permissions(file, readable);
  test::write_file(log, "a line of an earlier run\n");
  // Waits for the marker to vanish, since a log file is there from the first run. The modes are
  // read after the program has stopped.
  run_until_started([](const std::string& text) { return text.find("earlier run") == std::string::npos; });
  for (const auto& [path, mode] : {std::pair{data(), "700"},
                                   {data() / "logs", "700"},
                                   {extra, "700"},
                                   {db, "600"},
                                   {log, "600"},
                                   {extra / "data.sqlite3", "600"}}) {
    EXPECT_EQ(mode_of(path), mode) << path << " after a start on an open store";
  }
}

TEST_F(Startup, ASecondStartHandsOverToTheFirstAndEnds) {
  // A session bus of the test's own, as a desktop session has.
  test::Child bus({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"}, {}, dir_.path());
  ASSERT_TRUE(test::wait_until([&] { return bus.out().find("unix:") != std::string::npos; }, 20s))
      << bus.err();
  // The bus prints its address as a line of its own; the line end must not become part of the
  // variable.
  const std::string address = bus.out().substr(0, bus.out().find('\n'));
  const std::map<std::string, std::optional<std::string>> session = {{"DBUS_SESSION_BUS_ADDRESS", address}};

  auto first = start(session);
  const fs::path log = data() / "logs" / "app.log";
  // Waits for the window and not just for the log, because the second start has to find a first
  // one that can take over.
  ASSERT_TRUE(test::wait_until([&] { return !first->running() || window_titled("Tabrivo"); }, 60s));
  ASSERT_TRUE(first->running()) << first->err();

  auto second = start(session);
  // The second process must end by itself with code 0: handing over counts as success, not as a
  // failure.
  const auto code = second->wait(30s);
  ASSERT_TRUE(code.has_value()) << "the second start is still running";
  EXPECT_EQ(*code, 0) << second->err();
  EXPECT_NE(second->out().find("already running"), std::string::npos) << second->out();
  // The hand-over reaches the first process by way of the bus, so its log line may come a little
  // after the second has ended and is polled for.
  EXPECT_TRUE(test::wait_until(
      [&] {
        return test::read_file(log).find("a second start handed over to this window") != std::string::npos;
      },
      20s))
      << test::read_file(log);
  EXPECT_TRUE(first->running());

  // Another data folder is another store: it runs alongside.
  auto elsewhere =
      start({{"DBUS_SESSION_BUS_ADDRESS", address}, {"XDG_DATA_HOME", (dir_ / "other").string()}});
  // No exit code after 3 s means that it still runs. It shares the bus with the first program, so
  // the data folder must be part of what tells two instances apart.
  EXPECT_FALSE(elsewhere->wait(3s).has_value()) << elsewhere->out() << elsewhere->err();
  elsewhere->signal(SIGTERM);
  EXPECT_TRUE(elsewhere->wait(20s).has_value());

  // The program is stopped before the bus it is connected to, so it does not lose its session
  // while still running.
  first->signal(SIGTERM);
  EXPECT_TRUE(first->wait(20s).has_value());
  bus.signal(SIGTERM);
  bus.wait(5s);
}

TEST_F(Startup, AFileNamedLogsEndsTheStartAfterTheStoreIsOpen) {
  fs::create_directories(data());
  // A file in the place of the log folder makes it impossible to create app.log, while the store
  // beside it can still be opened.
  test::write_file(data() / "logs", "not a folder");
  expect_startup_failure("app.log");
  EXPECT_TRUE(fs::is_regular_file(data() / "logs"));
  // The store is complete with its defaults, which shows that it was set up before the log failed.
  expect_default_store(data() / "tabrivo.db");
}

TEST_F(Startup, AnUnusableDataFolderEndsTheStartWithTheStoreFailure) {
  fs::create_directories(dir_ / "data");
  // The path exists but is no folder, so neither a store nor a log can be put under it. The
  // store's message is expected, as that step comes first.
  test::write_file(data(), "a file where the data folder should be");
  expect_startup_failure("Failed to initialize database");
}

TEST_F(Startup, AnUnknownDataFolderEndsTheStartBeforeTheStore) {
  // A relative data home is not accepted, and with HOME unset there is nothing to fall back on, so
  // the program has no place for its data.
  expect_startup_failure("Failed to get app data dir",
                         {{"XDG_DATA_HOME", "relative/data"}, {"HOME", std::nullopt}});
  EXPECT_FALSE(fs::exists(data()));
  // The child runs in the temporary folder, so a relative path taken at its word would have
  // created the data folder here.
  EXPECT_FALSE(fs::exists(dir_ / "relative" / "data" / kId));
}

}  // namespace
}  // namespace tabrivo
