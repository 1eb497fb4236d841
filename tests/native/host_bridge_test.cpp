// The bridge texts and the routing of one invocation: held until the state is set,
// the permission check before any "plugin:" command, the host's own commands, the
// dispatcher for every other name, and the save dialog's admission of its file.
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "base/runtime.h"
#include "host/bridge.h"
#include "host/context.h"
#include "lib/app_state.h"

namespace tabrivo::host {
namespace {

namespace fs = std::filesystem;

TEST(HostBridge, ParsesRequests) {
  auto args = parse_request(R"({"cmd":"get_issues_velk","args":{"limit":100},"headers":{"x":"1"}})");
  ASSERT_TRUE(args.ok()) << args.error();
  EXPECT_EQ(args->cmd, "get_issues_velk");
  EXPECT_EQ(std::get<json>(args->payload), json({{"limit", 100}}));
  EXPECT_EQ(args->headers.at("x"), "1");

  auto bytes =
      parse_request(R"({"cmd":"plugin:fs|write_file","bytes":"AAEC/w==","headers":{"path":"%2Ftmp%2Fa"}})");
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  // The length 4 is given explicitly because the data begins with a zero byte, where a plain C
  // string would end.
  EXPECT_EQ(std::get<BytesPayload>(bytes->payload).bytes, std::string("\x00\x01\x02\xff", 4));
  // Headers are kept as sent; percent escapes are not decoded at this stage.
  EXPECT_EQ(bytes->headers.at("path"), "%2Ftmp%2Fa");

  auto bare = parse_request(R"({"cmd":"open_logs_velk"})");
  ASSERT_TRUE(bare.ok());
  // With neither args nor bytes the payload is an empty object, not null.
  EXPECT_EQ(std::get<json>(bare->payload), json::object());

  // Covers text that is not JSON or not an object, a cmd that is absent or no string, args that
  // are no object, bad base64, bytes and args together, and a header value that is no string.
  for (std::string_view bad :
       {"", "[]", "nope", R"({"args":{}})", R"({"cmd":5})", R"({"cmd":"x","args":[1]})",
        R"({"cmd":"x","bytes":"a b"})", R"({"cmd":"x","bytes":"AA==","args":{}})",
        R"({"cmd":"x","headers":{"a":1}})"}) {
    auto r = parse_request(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_TRUE(r.error().starts_with("invalid bridge message: ")) << r.error();
  }
}

TEST(HostBridge, DeepNestingIsRefusedBeforeAnythingIsCopied) {
  const std::string refusal = "invalid bridge message: recursion limit exceeded (nested deeper than 128)";
  // Deep enough to exhaust the stack of code that recurses once per level, so the depth has to be
  // found out before any such code runs.
  const std::string arrays =
      R"({"cmd":"get_config_velk","args":{"x":)" + std::string(200000, '[') + std::string(200000, ']') + "}}";
  std::string deep_filter = R"({"cmd":"save_filter_velk","args":{"accountId":1,"name":"n","filterData":)";
  for (int i = 0; i < 100000; ++i) deep_filter += R"({"a":)";
  // Closes the 100000 filter objects, then args and the message itself. The text is well formed,
  // so only its depth can cause the refusal.
  deep_filter.append("1").append(100000, '}').append("}}");
  // The braced list needs one common type, and deep_filter is not const, hence the cast.
  for (const std::string* text : {&arrays, static_cast<const std::string*>(&deep_filter)}) {
    auto r = parse_request(*text);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), refusal);
  }

  // The limit itself passes, one more level does not; brackets inside strings do not count.
  auto nested = [](int depth) {
    // The message and its args object are two levels already, so a depth of 128 takes 126 arrays.
    return R"({"cmd":"c","args":{"v":)" + std::string(depth - 2, '[') + std::string(depth - 2, ']') + "}}";
  };
  EXPECT_TRUE(parse_request(nested(128)).ok());
  EXPECT_EQ(parse_request(nested(129)).error(), refusal);
  auto quoted = parse_request(R"({"cmd":"c","args":{"v":")" + std::string(1000, '[') + R"(\"{{{"}})");
  ASSERT_TRUE(quoted.ok()) << quoted.error();
  // 1000 brackets, one quote and three braces make 1004. The escaped quote must not end the string
  // for the depth count, or the braces after it would be taken for structure.
  EXPECT_EQ(std::get<json>(quoted->payload)["v"].get<std::string>().size(), 1004u);
}

TEST(HostBridge, AMessageAboveTheSizeLimitIsRefusedUnread) {
  std::string text = R"({"cmd":"get_config_velk","args":{"x":")";
  // Leaves room for the three closing characters, so the finished text is exactly as long as the
  // limit allows.
  text.resize(kMaxRequestBytes - 3, 'a');
  text += "\"}}";
  EXPECT_TRUE(parse_request(text).ok());
  // Adds one letter inside the string value: the JSON stays valid and is one byte too long.
  text.insert(text.size() - 3, 1, 'a');
  auto r = parse_request(text);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "invalid bridge message: larger than the 64 MiB a message may hold");
}

TEST(HostBridge, ReplyTexts) {
  EXPECT_EQ(reply_text(json(nullptr)), R"({"ok":null})");
  // Keys come out sorted: b goes in first, a is written first.
  EXPECT_EQ(reply_text(json({{"b", 1}, {"a", 2}})), R"({"ok":{"a":2,"b":1}})");
  EXPECT_EQ(reply_text(make_error("ERR_AUTH")), R"({"err":"ERR_AUTH"})");
  // A lone 0xff is not valid UTF-8 and is replaced by U+FFFD, whose three bytes are ef bf bd.
  EXPECT_EQ(reply_text(json(std::string("\xff"))), "{\"ok\":\"\xef\xbf\xbd\"}");  // never throws
}

// Plays the desktop and its user without showing anything. Each callback runs before the call
// returns, an unset answer means that the user cancelled the save dialog, and URLs are recorded
// instead of opened.
class FakePlatform final : public HostPlatform {
 public:
  std::optional<std::string> answer;
  std::vector<std::string> opened;
  SaveDialog last;
  void save_dialog(SaveDialog o, std::function<void(Result<std::optional<std::string>>)> done) override {
    last = std::move(o);
    done(answer);
  }
  void message_dialog(MessageDialog, std::function<void(bool)> done) override { done(true); }
  Status open_url(const std::string& url) override {
    opened.push_back(url);
    return ok_status();
  }
};

class HostRouter : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side apart. Tests within one process
    // reuse the name, so TearDown has to remove the folder.
    dir_ = fs::temp_directory_path() / ("tabrivo-host-bridge-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    auto db = Database::create(dir_ / "tabrivo.db");
    ASSERT_TRUE(db.ok()) << db.error();
    // Built here but not handed to a router, because each test calls set_state itself and one of
    // them needs a router that has no state yet.
    state_ = std::make_shared<AppState>(runtime_.executor(), std::move(db).value());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Builds a router whose invoke handler logs each name it is offered and serves only
  // "known_velk". Returning false for other names leads to the "not found" reply. The handler
  // captures the fixture, so the router must not outlive the test.
  std::unique_ptr<CommandRouter> make(std::set<Plugin> plugins = {Plugin::FileSystem, Plugin::Dialogs,
                                                                  Plugin::Opener}) {
    return std::make_unique<CommandRouter>(
        *context_, std::move(plugins),
        [this](Invocation&& inv, const CommandEnv& env) {
          handled_.push_back(inv.cmd);
          if (inv.cmd != "known_velk") return false;
          EXPECT_EQ(env.state, state_);
          EXPECT_EQ(env.app.identifier, "com.Pellowen.tabrivo");
          inv.reply(json("served"));
          return true;
        },
        platform_, runtime_.executor());
  }

  // Sends one request text and waits (bounded) for its reply text.
  static std::optional<std::string> call(CommandRouter& r, std::string_view request, bool wait = true) {
    auto inv = parse_request(request);
    EXPECT_TRUE(inv.ok()) << request;
    // Shared with the callback because the wait is bounded: a reply that comes after this function
    // has returned still finds a place to write to.
    auto got = std::make_shared<std::optional<std::string>>();
    inv->reply = main_thread_reply([got](std::string text) { *got = std::move(text); });
    r.serve(std::move(inv).value());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (wait && !got->has_value() && std::chrono::steady_clock::now() < end) {
      // Runs the default GLib context on this thread so that a reply posted to it can arrive.
      // FALSE keeps the call from blocking, so the deadline is checked on each turn.
      g_main_context_iteration(nullptr, FALSE);
    }
    return *got;
  }

  // The path travels percent-encoded in a header and the content as base64. Passing FALSE escapes
  // non-ASCII bytes too, so "ñ" becomes %C3%B1. GLib allocates the escaped text, which must be
  // released with g_free.
  static std::string write_request(const fs::path& p, std::string_view b64) {
    char* enc = g_uri_escape_string(p.c_str(), nullptr, FALSE);
    std::string text =
        json{{"cmd", "plugin:fs|write_file"}, {"bytes", b64}, {"headers", {{"path", enc}}}}.dump();
    g_free(enc);
    return text;
  }

  std::unique_ptr<AppContext> context_ = build_app_context(EmbeddedAssetSet{});
  // Declared before state_, which was built with this runtime's executor, so the fixture lets go
  // of the state before the runtime is destroyed.
  Runtime runtime_{2};
  FakePlatform platform_;
  fs::path dir_;
  std::shared_ptr<AppState> state_;
  std::vector<std::string> handled_;
};

TEST_F(HostRouter, HoldsCommandsUntilTheStateIsSet) {
  auto r = make();
  auto inv = parse_request(R"({"cmd":"known_velk"})");
  std::vector<std::string> replies;
  inv->reply = main_thread_reply([&](const std::string& t) { replies.push_back(t); });
  r->serve(std::move(inv).value());
  auto inv2 = parse_request(R"({"cmd":"missing_velk"})");
  inv2->reply = main_thread_reply([&](const std::string& t) { replies.push_back(t); });
  r->serve(std::move(inv2).value());
  // Runs until nothing is pending, so an empty list means that the commands are held and not
  // merely that replies are undelivered.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_TRUE(replies.empty());
  EXPECT_TRUE(handled_.empty());
  r->set_state(state_);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  // Held commands are served in the order they came. The unknown name is refused only now, so the
  // lookup waits for the state as well.
  EXPECT_EQ(replies,
            (std::vector<std::string>{R"({"ok":"served"})", R"({"err":"Command missing_velk not found"})"}));
}

TEST_F(HostRouter, RoutesByName) {
  auto r = make();
  r->set_state(state_);
  struct Case {
    std::string_view request, reply;
  };
  // The error text tells which stage answered. "not allowed by ACL" is the permission check, "not
  // supported" is a command that passed the check but has no implementation here, and "Not allowed
  // to open url" is the URL scope of a granted command.
  for (const Case& c : {
           Case{R"({"cmd":"known_velk"})", R"({"ok":"served"})"},
           Case{R"({"cmd":"get_config_velkk"})", R"({"err":"Command get_config_velkk not found"})"},
           Case{R"({"cmd":"plugin:window|set_title","args":{"value":"x"}})",
                R"({"err":"Command plugin:window|set_title not allowed by ACL"})"},
           Case{R"({"cmd":"plugin:fs|open"})", R"({"err":"Command plugin:fs|open not allowed by ACL"})"},
           Case{R"({"cmd":"plugin:nothing"})", R"({"err":"Command plugin:nothing not allowed by ACL"})"},
           Case{R"({"cmd":"plugin:menu|new"})",
                R"({"err":"Command plugin:menu|new is not supported on this platform"})"},
           Case{R"({"cmd":"plugin:app|version"})", R"({"ok":"2.5.1"})"},
           Case{R"({"cmd":"plugin:app|identifier"})", R"({"ok":"com.Pellowen.tabrivo"})"},
           Case{R"({"cmd":"plugin:opener|open_url","args":{"url":"file:///etc/passwd"}})",
                R"({"err":"Not allowed to open url file:///etc/passwd"})"},
           Case{R"({"cmd":"plugin:opener|open_url","args":{"url":"https://example.org/a"}})",
                R"({"ok":null})"},
           Case{R"({"cmd":"plugin:dialog|confirm","args":{"message":"Sure?"}})", R"({"ok":true})"},
       }) {
    EXPECT_EQ(call(*r, c.request), std::optional<std::string>(c.reply)) << c.request;
  }
  // Host commands never reach the invoke handler.
  EXPECT_EQ(handled_, (std::vector<std::string>{"known_velk", "get_config_velkk"}));
  // The file: address was refused before the platform was asked.
  EXPECT_EQ(platform_.opened, std::vector<std::string>{"https://example.org/a"});
}

TEST_F(HostRouter, AHostCommandOfAnUnregisteredPluginIsNotFound) {
  auto r = make({Plugin::FileSystem, Plugin::Dialogs});
  r->set_state(state_);
  // The permission table is the same as in the other tests, so the name passes the check. Only the
  // plugin is left out of the set, hence "not found" and not an ACL refusal.
  EXPECT_EQ(call(*r, R"({"cmd":"plugin:opener|open_url","args":{"url":"https://x.org"}})"),
            std::optional<std::string>(R"({"err":"Command plugin:opener|open_url not found"})"));
}

TEST_F(HostRouter, TheSaveDialogAdmitsExactlyTheChosenFile) {
  auto r = make();
  r->set_state(state_);
  const fs::path chosen = dir_ / "Informe año 1.csv";
  const fs::path sibling = dir_ / "other.csv";
  const std::string forbidden = R"({"err":"forbidden path: )" + chosen.string() + R"("})";

  // No dialog has named the path yet. The write is refused, and the next check shows that not even
  // an empty file was created.
  EXPECT_EQ(call(*r, write_request(chosen, "YQ==")), std::optional<std::string>(forbidden));
  EXPECT_FALSE(fs::exists(chosen));

  platform_.answer = chosen.string();
  const json save{
      {"cmd", "plugin:dialog|save"},
      {"args",
       {{"options",
         {{"defaultPath", "week.csv"}, {"filters", {{{"name", "CSV"}, {"extensions", {"csv"}}}}}}}}}};
  EXPECT_EQ(call(*r, save.dump()), std::optional<std::string>(json{{"ok", chosen.string()}}.dump()));
  EXPECT_EQ(platform_.last.default_path, std::optional<std::string>("week.csv"));
  ASSERT_EQ(platform_.last.filters.size(), 1u);
  EXPECT_EQ(platform_.last.filters[0].extensions, std::vector<std::string>{"csv"});

  EXPECT_EQ(call(*r, write_request(chosen, "bG9uZyBjb250ZW50")),
            std::optional<std::string>(R"({"ok":null})"));
  // Succeeds without a new dialog, so an admission outlasts one write. This content is shorter
  // than the first, so a file that was not truncated would keep the tail of the old text.
  EXPECT_EQ(call(*r, write_request(chosen, "c2hvcnQ=")), std::optional<std::string>(R"({"ok":null})"));
  std::ifstream in(chosen);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "short");  // replaced, not appended

  // The admission covers the file and not its folder, so a neighbour stays refused.
  EXPECT_EQ(call(*r, write_request(sibling, "YQ==")),
            std::optional<std::string>(R"({"err":"forbidden path: )" + sibling.string() + R"("})"));

  // An unset answer is a cancelled dialog, which is reported as a null result and not as an error.
  platform_.answer.reset();
  EXPECT_EQ(call(*r, save.dump()), std::optional<std::string>(R"({"ok":null})"));
}

TEST_F(HostRouter, AReplyThatNeverComesIsAnsweredOnce) {
  std::vector<std::string> got;
  {
    auto reply = main_thread_reply([&](const std::string& t) { got.push_back(t); });
    // Both copies stand for one reply. When the last one goes away unanswered the error is sent
    // once, not once per copy.
    auto copy = reply;
  }
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(got, std::vector<std::string>{R"({"err":"the command ended without replying"})"});
  got.clear();
  {
    auto reply = main_thread_reply([&](const std::string& t) { got.push_back(t); });
    reply(json(1));
    // Dropped because the reply is already used. Its destruction at the end of the block adds no
    // error either.
    reply(json(2));
  }
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(got, std::vector<std::string>{R"({"ok":1})"});
}

}  // namespace
}  // namespace tabrivo::host
