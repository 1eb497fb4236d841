/*
 * Sends save_file_native, open_browser and open_logs_velk through dispatch_command and compares
 * the replies, along with what is left on disk. The fixture points the XDG variables into a
 * temporary directory, so data folders and desktop handlers are looked up there and not on the
 * machine. Its call helper waits for the reply from the runtime, and text turns that reply into
 * one string, so success, argument errors and system errors are compared alike.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>

#include "base/runtime.h"
#include "lib/command.h"
#include "support/shell_support.h"

namespace tabrivo {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Runs one invocation through the real dispatcher and returns its one reply.
class UtilityCommands : public testing::Test {
 protected:
  void SetUp() override {
    // No desktop handlers here: opening fails the same way on every machine.
    env_.set("XDG_DATA_HOME", (dir_ / "data").string());
    env_.set("XDG_CONFIG_HOME", (dir_ / "config").string());
    env_.set("XDG_CACHE_HOME", (dir_ / "cache").string());
    // These two replace the system-wide search lists. The folders are not created, so applications
    // installed on the machine are not found through them.
    env_.set("XDG_DATA_DIRS", (dir_ / "no-apps").string());
    env_.set("XDG_CONFIG_DIRS", (dir_ / "no-config").string());
  }

  // Blocks for up to ten seconds until the first reply, then lingers briefly so that a second one
  // would be caught by the count.
  Result<json> call(const std::string& cmd, std::variant<json, BytesPayload> payload) {
    // Shared with the callback, because a reply that comes after the timeout arrives when this
    // function has already returned.
    auto replies = std::make_shared<std::vector<Result<json>>>();
    std::promise<void> first;
    auto got = first.get_future();
    Invocation inv;
    inv.cmd = cmd;
    inv.payload = std::move(payload);
    // A promise cannot be copied, so it sits behind a shared pointer, which keeps the lambda
    // copyable and the promise alive as long as the callback.
    inv.reply = [replies, p = std::make_shared<std::promise<void>>(std::move(first))](Result<json> r) {
      replies->push_back(std::move(r));
      // A promise accepts one value and throws on the next, so a surplus reply is recorded but
      // does not set it again.
      if (replies->size() == 1) p->set_value();
    };
    const CommandEnv env{rt_.executor(), nullptr, AppHandle{"com.Pellowen.tabrivo"}};
    EXPECT_TRUE(dispatch_command(std::move(inv), env));
    // A lost reply becomes an ordinary error result, so the test fails with a readable text and
    // does not hang.
    if (got.wait_for(10s) != std::future_status::ready) return make_error("<no reply>");
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(replies->size(), 1u);
    return (*replies)[0];
  }

  // The prefix keeps a success apart from an error with the same words. A command that returns
  // nothing useful shows as "ok:null".
  static std::string text(const Result<json>& r) { return r.ok() ? "ok:" + r->dump() : "err:" + r.error(); }

  // Members are destroyed from the bottom up: the runtime goes first, then the environment, then
  // the directory that both may refer to.
  test::TempDir dir_;
  test::ScopedEnv env_;
  Runtime rt_{2};
};

TEST_F(UtilityCommands, SaveFileNativeWritesTheBytesOrRefusesBeforeTouchingTheFile) {
  struct Case {
    json data;
    std::string reply;
    std::optional<std::string> file;  // afterwards; nullopt: no file
  };
  const std::string bad = "err:invalid args `data` for command `save_file_native`: ";
  // 256 and -1 lie just outside the range of a byte. In [1, 2.5] the first element is valid, yet
  // no file may appear, so the whole list has to be checked before the path is opened. An empty
  // list is accepted and leaves an empty file, which is not the same as nullopt. The length given
  // with "\x00\xff" keeps the leading zero byte from ending the string.
  const std::vector<Case> cases = {
      {json::array({0, 255}), "ok:null", std::string("\x00\xff", 2)},
      {json::array(), "ok:null", std::string()},
      {json::array({104, 105, 10}), "ok:null", std::string("hi\n")},
      {json::array({256}), bad + "invalid value: integer `256`, expected u8", std::nullopt},
      {json::array({-1}), bad + "invalid value: integer `-1`, expected u8", std::nullopt},
      {json::array({1, 2.5}), bad + "invalid type: floating point `2.5`, expected u8", std::nullopt},
      {json("AAE="), bad + "invalid type: string \"AAE=\", expected a sequence", std::nullopt},
      {json(nullptr), bad + "invalid type: null, expected a sequence", std::nullopt},
  };
  int i = 0;
  for (const auto& c : cases) {
    const fs::path fresh = dir_ / ("fresh" + std::to_string(i));
    // The increment comes with the second path, so both names of a case share one number.
    const fs::path existing = dir_ / ("existing" + std::to_string(i++));
    test::write_file(existing, "previous content");
    EXPECT_EQ(text(call("save_file_native", json{{"path", fresh.string()}, {"data", c.data}})), c.reply)
        << c.data;
    EXPECT_EQ(text(call("save_file_native", json{{"path", existing.string()}, {"data", c.data}})), c.reply);
    if (c.file) {
      EXPECT_EQ(test::read_file(fresh), *c.file);
      EXPECT_EQ(test::read_file(existing), *c.file);  // truncated, then written
    } else {
      EXPECT_FALSE(fs::exists(fresh)) << c.data;
      // Opening the file for writing before checking the data would already have emptied it.
      EXPECT_EQ(test::read_file(existing), "previous content");
    }
  }
}

TEST_F(UtilityCommands, SaveFileNativeReportsTheSystemErrorWithItsNumber) {
  // Missing parent folders are not created; the check below confirms it.
  EXPECT_EQ(text(call("save_file_native", json{{"path", (dir_ / "no-such-folder" / "x.csv").string()},
                                               {"data", json::array({1})}})),
            "err:No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
  // There is no byte to write, but the path is still opened, so a directory is reported even for
  // empty data.
  EXPECT_EQ(text(call("save_file_native", json{{"path", dir_.path().string()}, {"data", json::array()}})),
            "err:Is a directory (os error 21)");
  EXPECT_EQ(text(call("save_file_native", json{{"path", ""}, {"data", json::array()}})),
            "err:No such file or directory (os error 2)");
}

TEST_F(UtilityCommands, SaveFileNativeTakesPathFirstAndNothingFromABytesPayload) {
  // Both arguments are missing and the error names path, which shows the order of the checks. The
  // same holds for the wrong type below, where data is absent too.
  EXPECT_EQ(text(call("save_file_native", json::object())),
            "err:invalid args `path` for command `save_file_native`: command save_file_native missing "
            "required key path");
  EXPECT_EQ(text(call("save_file_native", json{{"path", 5}})),
            "err:invalid args `path` for command `save_file_native`: invalid type: integer `5`, expected a "
            "string");
  EXPECT_EQ(text(call("save_file_native", json{{"path", (dir_ / "x").string()}})),
            "err:invalid args `data` for command `save_file_native`: command save_file_native missing "
            "required key data");
  // A valid path without data must not leave an empty file behind.
  EXPECT_FALSE(fs::exists(dir_ / "x"));
  EXPECT_EQ(text(call("save_file_native", BytesPayload{"\x01\x02"})),
            "err:invalid args `path` for command `save_file_native`: command save_file_native expected a "
            "value for key path but the IPC call used a bytes payload");
}

TEST_F(UtilityCommands, OpenBrowserHandsTheUrlToTheDesktopOrReportsWhyNot) {
  EXPECT_EQ(
      text(call("open_browser", json::object())),
      "err:invalid args `url` for command `open_browser`: command open_browser missing required key url");
  EXPECT_EQ(text(call("open_browser", json{{"url", nullptr}})),
            "err:invalid args `url` for command `open_browser`: invalid type: null, expected a string");
  // Nothing is registered for https here; GIO's own description comes back.
  EXPECT_EQ(text(call("open_browser", json{{"url", "https://example.invalid/issues/1"}})),
            "err:Operation not supported");
  // The text is never read by a shell.
  const fs::path marker = dir_ / "marker";
  // The address starts with https and so passes the scheme check. Had a shell read it, the part
  // after the semicolon would have created the marker.
  EXPECT_EQ(text(call("open_browser", json{{"url", "https://x/; touch " + marker.string()}})),
            "err:Operation not supported");
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(UtilityCommands, OpenBrowserRefusesEveryOtherScheme) {
  const fs::path local = dir_ / "local.html";
  test::write_file(local, "<p>local</p>");
  // Each pair holds an address and the scheme named in the error. The scheme is quoted as it was
  // typed, so "FILE:" stays in capitals, and a bare path or empty text is reported as having none.
  const std::pair<std::string, const char*> refused[] = {
      {"file://" + local.string(), "file:"},
      {"FILE:" + local.string(), "FILE:"},
      {local.string(), "no scheme"},
      {"javascript:alert(1)", "javascript:"},
      {"ftp://127.0.0.1/x", "ftp:"},
      {"mailto:someone@example.invalid", "mailto:"},
      {"x-scheme-handler://run", "x-scheme-handler:"},
      {"", "no scheme"},
  };
  for (const auto& [url, named] : refused) {
    EXPECT_EQ(text(call("open_browser", json{{"url", url}})),
              std::string("err:only http and https addresses can be opened in the browser, not ") + named)
        << url;
  }
  // Web addresses in any case still reach the default handler (none is registered here).
  EXPECT_EQ(text(call("open_browser", json{{"url", "HTTP://example.invalid/"}})),
            "err:Operation not supported");
}

TEST_F(UtilityCommands, OpenLogsCreatesTheMissingFolderThenOpensIt) {
  // The data folder set in SetUp, followed by the identifier that call puts into the AppHandle.
  const fs::path logs = dir_ / "data" / "com.Pellowen.tabrivo" / "logs";
  // Opening fails for want of a handler, but the folder is made before that, so it exists despite
  // the error.
  EXPECT_EQ(text(call("open_logs_velk", json::object())),
            "err:No application is registered as handling this file");
  EXPECT_TRUE(fs::is_directory(logs));

  // An existing folder is opened as it is.
  test::write_file(logs / "app.log", "kept");
  // Taken after app.log is written, since adding an entry changes the folder's time. An equal time
  // later means that nothing was added or removed.
  const auto before = fs::last_write_time(logs);
  // Arguments the command does not know are ignored.
  EXPECT_EQ(text(call("open_logs_velk", json{{"app", 1}, {"state", 2}})),
            "err:No application is registered as handling this file");
  EXPECT_EQ(fs::last_write_time(logs), before);
  EXPECT_EQ(test::read_file(logs / "app.log"), "kept");
}

TEST_F(UtilityCommands, OpenLogsReportsAFolderThatCannotBeCreated) {
  // A plain file takes the place of a parent folder, so creating the folders below it fails with
  // error 20.
  test::write_file(dir_ / "data", "a file where the data folder should be");
  EXPECT_EQ(text(call("open_logs_velk", json::object())), "err:Not a directory (os error 20)");
}

TEST_F(UtilityCommands, OpenLogsReportsAnUnknownDataFolder) {
  env_.set("XDG_DATA_HOME", std::nullopt);
  // HOME has to go as well, because the data folder can otherwise be derived from it.
  env_.set("HOME", std::nullopt);
  const auto r = call("open_logs_velk", json::object());
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("unknown path"), std::string::npos) << r.error();
}

}  // namespace
}  // namespace tabrivo
