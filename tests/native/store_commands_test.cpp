/*
 * Drives the store commands through dispatch_command, with JSON arguments in and one Result<json>
 * out. A test calls ok for a command that must succeed, or call when it wants to see the error;
 * both go through start, which turns the reply callback into a future. The commands share one
 * AppState and a pool of four threads, so several can be in progress at once, which the last test
 * relies on.
 */
#include <gtest/gtest.h>

#include <asio/thread_pool.hpp>
#include <chrono>
#include <future>
#include <memory>
#include <set>

#include "lib/app_state.h"
#include "lib/command.h"
#include "support/store_support.h"

namespace tabrivo {
namespace {

using json = nlohmann::json;
using test::StoreHome;

class StoreCommands : public ::testing::Test {
 protected:
  // This body runs before any member is destroyed, so work still in the pool ends while env, state
  // and home exist. That matters after a timeout in call, when the command may still be running.
  ~StoreCommands() override { pool.join(); }

  // Starts the command; the future holds its one reply.
  std::future<Result<json>> start(const std::string& cmd, json args) {
    // Held by shared pointer because the callback may run after start has returned, and a promise
    // itself cannot be copied. A second reply to the same command would make set_value throw.
    auto reply = std::make_shared<std::promise<Result<json>>>();
    auto future = reply->get_future();
    Invocation inv{cmd, std::move(args), {}, [reply](Result<json> r) { reply->set_value(std::move(r)); }};
    EXPECT_TRUE(dispatch_command(std::move(inv), env)) << cmd;
    return future;
  }
  Result<json> call(const std::string& cmd, json args = json::object()) {
    auto f = start(cmd, std::move(args));
    // The limit turns a reply that never comes into an ordinary error, so the test run does not
    // hang.
    if (f.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return make_error("no reply");
    return f.get();
  }
  json ok(const std::string& cmd, json args = json::object()) {
    Result<json> r = call(cmd, std::move(args));
    if (!r) ADD_FAILURE() << cmd << ": " << r.error();
    // The failure is already recorded above; the placeholder string lets the test go on and
    // differs from the values the tests expect.
    return r ? *r : json("<failed>");
  }

  // Members are initialised in this order, and the later ones use the earlier: state takes the
  // pool's executor and a database opened from home, and env takes both pool and state.
  StoreHome home;
  asio::thread_pool pool{4};
  std::shared_ptr<AppState> state = std::make_shared<AppState>(pool.get_executor(), home.open());
  CommandEnv env{pool.get_executor(), state, AppHandle{"com.Pellowen.tabrivo"}};
};

TEST_F(StoreCommands, TwelveTaskCommands) {
  std::set<std::string_view> names;
  for (const CommandRow& row : store_commands()) {
    EXPECT_EQ(row.start, Start::Task) << row.name;
    names.insert(row.name);
  }
  // Comparing sets makes the order of the rows irrelevant, but adding, removing or renaming a
  // store command means changing this list too.
  EXPECT_EQ(names, (std::set<std::string_view>{"get_config_velk", "save_config_velk", "get_accounts_velk",
                                               "add_account_velk", "delete_account_velk", "get_columns_velk",
                                               "save_columns_velk", "get_priority_colors_velk",
                                               "save_priority_color_velk", "get_saved_filters_velk",
                                               "save_filter_velk", "delete_filter_velk"}));
}

TEST_F(StoreCommands, SettingsAndAccountsRoundTrip) {
  EXPECT_EQ(ok("get_config_velk")["language"], "es");
  const std::string key = "a1b2c3d4e5f60718293a4b5c6d7e8f90KEY";
  // The url and key are saved as settings, yet they turn up in account 1, the active one, as the
  // checks below show.
  EXPECT_EQ(ok("save_config_velk", {{"data", {{"url", "https://r.example"}, {"api_key", key}}}}), nullptr);
  json s = ok("get_config_velk");
  EXPECT_EQ(s["api_key"], key);  // the front-end gets the key in clear
  EXPECT_EQ(s["active_account_id"], 1);

  // The second key is the first with one character added, so the byte search at the end of the
  // test would find either of them.
  json id = ok("add_account_velk", {{"name", "Second"}, {"url", "https://s.example"}, {"apiKey", key + "2"}});
  // The reply is the new account's id as a bare number, not an object.
  EXPECT_EQ(id.dump(), "2");
  EXPECT_EQ(
      ok("get_accounts_velk").dump(),
      R"([{"id":1,"name":"Principal","url":"https://r.example"},{"id":2,"name":"Second","url":"https://s.example"}])");
  EXPECT_EQ(ok("delete_account_velk", {{"id", 2}}), nullptr);
  EXPECT_EQ(ok("get_accounts_velk").size(), 1u);
  // The key must not appear in plain form in the stored bytes, even though get_config_velk returns
  // it readable. Account 2 has been deleted by now, and its key must not be left behind either.
  EXPECT_EQ(test::store_bytes(home.db_path()).find(key), std::string::npos);
}

TEST_F(StoreCommands, BoardAndFilters) {
  // The status "3" is a string and is stored as null, while the number 3 is kept.
  EXPECT_EQ(ok("save_columns_velk", {{"columns", json::parse(R"([{"id":"b","title":"B","status_id":"3"},
                                                                  {"id":"a","title":"A","status_id":3}])")}}),
            nullptr);
  EXPECT_EQ(ok("get_columns_velk").dump(), R"([{"display_order":0,"id":"b","status_id":null,"title":"B"},)"
                                           R"({"display_order":1,"id":"a","status_id":3,"title":"A"}])");
  Result<json> refused = call("save_columns_velk", {{"columns", json::parse(R"([{"id":"x"}])")}});
  ASSERT_FALSE(refused.ok());
  // The database's own message reaches the caller unchanged, without the prefix that argument
  // errors carry.
  EXPECT_EQ(refused.error(), "NOT NULL constraint failed: board_columns.title");

  EXPECT_EQ(ok("save_priority_color_velk", {{"priorityId", 10}, {"colorHex", "#ff0000"}}), nullptr);
  EXPECT_EQ(ok("get_priority_colors_velk").dump(), R"({"10":"#ff0000"})");

  // The nested braces build the object {"b":1,"a":2}, which comes back with its keys sorted.
  EXPECT_EQ(ok("save_filter_velk", {{"accountId", 1}, {"name", "Mine"}, {"filterData", {{"b", 1}, {"a", 2}}}})
                .dump(),
            "1");
  EXPECT_EQ(ok("get_saved_filters_velk", {{"accountId", 1}}).dump(),
            R"([{"filter_data":{"a":2,"b":1},"id":1,"name":"Mine"}])");
  EXPECT_EQ(ok("delete_filter_velk", {{"id", 1}}), nullptr);
  EXPECT_EQ(ok("get_saved_filters_velk", {{"accountId", 1}}), json::array());
}

TEST_F(StoreCommands, ArgumentErrorsComeFirstAndTouchNothing) {
  struct Case {
    const char* cmd;
    json args;
    const char* error;
  };
  // An argument that is present but null is an error of type, while an absent one is a missing
  // key, and the two are worded differently. Nothing is converted to fit: "1" is no id and 1.5 is
  // not rounded.
  const Case cases[] = {
      {"get_saved_filters_velk",
       {{"accountId", nullptr}},
       "invalid args `accountId` for command `get_saved_filters_velk`: invalid type: null, expected i32"},
      {"save_config_velk", json::object(),
       "invalid args `data` for command `save_config_velk`: command save_config_velk missing required key "
       "data"},
      {"save_filter_velk",
       {{"accountId", 1}, {"filterData", 1}},
       "invalid args `name` for command `save_filter_velk`: command save_filter_velk missing required key "
       "name"},
      {"save_filter_velk",
       {{"accountId", 1}, {"name", "n"}},
       "invalid args `filterData` for command `save_filter_velk`: command save_filter_velk missing required "
       "key "
       "filterData"},
      {"add_account_velk",
       {{"name", "n"}, {"url", 5}, {"apiKey", "k"}},
       "invalid args `url` for command `add_account_velk`: invalid type: integer `5`, expected a string"},
      {"save_priority_color_velk",
       {{"priorityId", 1.5}, {"colorHex", "#000000"}},
       "invalid args `priorityId` for command `save_priority_color_velk`: invalid type: floating point "
       "`1.5`, "
       "expected i32"},
      {"delete_account_velk",
       {{"id", "1"}},
       "invalid args `id` for command `delete_account_velk`: invalid type: string \"1\", expected i32"},
  };
  for (const Case& c : cases) {
    Result<json> r = call(c.cmd, c.args);
    ASSERT_FALSE(r.ok()) << c.cmd;
    EXPECT_EQ(r.error(), c.error);
  }
  // These braces form an object, not a list of columns. Just the start of the message is compared,
  // up to the detail.
  Result<json> columns = call("save_columns_velk", {{"columns", {{"id", "x"}}}});
  ASSERT_FALSE(columns.ok());
  EXPECT_TRUE(columns.error().starts_with("invalid args `columns` for command `save_columns_velk`: "))
      << columns.error();
  // The four default columns and the empty filter list show that none of the refused calls wrote
  // to those tables.
  EXPECT_EQ(ok("get_columns_velk").size(), 4u);
  EXPECT_EQ(ok("get_saved_filters_velk", {{"accountId", 1}}), json::array());
}

TEST_F(StoreCommands, ConcurrentSavesEachMergeOverTheOthers) {
  // Every entry changes a different setting. If a save read the settings, merged, and wrote them
  // back without keeping other saves out, it could undo a neighbour's change, and one of the keys
  // would end with its old value.
  const std::pair<const char*, json> changes[] = {
      {"language", "en"},
      {"font_size", "large"},
      {"theme", "dark"},
      {"timer_reminder_minutes", 30},
      {"timer_rounding_minutes", 15},
      {"last_project_id", 7},
      {"weekly_goal", 30.5},
      {"daily_goal", 6.5},
      {"working_days", {{"1", 2}}},
      {"last_nav_stack", {1}},
  };
  std::vector<std::future<Result<json>>> replies;
  for (int round = 0; round < 3; ++round) {
    for (const auto& [key, value] : changes) {
      // All 30 saves are started before the first reply is awaited, so that they can overlap. The
      // three rounds send the same values, so the final state does not depend on the order in
      // which they finish.
      replies.push_back(start("save_config_velk", {{"data", {{key, value}}}}));
    }
  }
  for (auto& f : replies) {
    ASSERT_EQ(f.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    Result<json> r = f.get();
    EXPECT_TRUE(r.ok()) << r.error();
  }
  json s = ok("get_config_velk");
  for (const auto& [key, value] : changes) EXPECT_EQ(s[key], value) << key;
}

}  // namespace
}  // namespace tabrivo
