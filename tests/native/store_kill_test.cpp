// A process killed while it saves leaves the store with the old or the new set,
// never a mixture: a child saves in a loop and is killed at varying moments.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <random>
#include <thread>

#include "database/board.h"
#include "database/settings.h"
#include "support/store_support.h"

namespace tabrivo {
namespace {

using json = nlohmann::json;
using test::StoreHome;

// Every id and title carries the tag, so rows from two sets can be told apart. With a count of 20,
// columns 0, 5, 10 and 15 have a null status.
json column_set(const std::string& tag, int count) {
  json list = json::array();
  for (int i = 0; i < count; ++i) {
    list.push_back({{"id", tag + std::to_string(i)},
                    {"title", tag + " column " + std::to_string(i)},
                    {"status_id", i % 5 == 0 ? json(nullptr) : json(i)}});
  }
  return list;
}

// Forks a child that opens the store, runs `save(round)` for rounds 0, 1, 2, …
// and tells the parent after the first one; the parent kills it `after` later.
void kill_while_saving(const StoreHome& home, const std::function<Status(sqlite3*, int)>& save,
                       std::chrono::microseconds after) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    // The child opens its own connection after the fork, because an SQLite connection must not be
    // carried into a child process.
    Result<Database> db = Database::create(home.db_path());
    // _exit skips the exit handlers and buffered output inherited from the parent. The codes 2, 3
    // and 4 tell which step failed.
    if (!db) _exit(2);
    for (int round = 0;; ++round) {
      if (!save(db->conn(), round)) _exit(3);
      if (round == 0 && write(ready[1], "r", 1) != 1) _exit(4);
    }
  }
  // With the parent's copy of the write end closed, the read below returns 0 if the child dies
  // early, instead of waiting forever.
  close(ready[1]);
  char byte = 0;
  const bool started = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  std::this_thread::sleep_for(after);
  kill(child, SIGKILL);
  int status = 0;
  // The child is reaped before the other checks, so it is gone, along with its file locks, when
  // the caller opens the store.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(started) << "the child failed before its first save, status " << status;
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself, status " << status;
}

constexpr int kRounds = 25;

TEST(StoreKilled, ColumnSavesLeaveTheOldOrTheNewSet) {
  StoreHome home;
  const json sets[2] = {column_set("a", 20), column_set("b", 20)};
  // Builds what get_columns should return for a saved list: the same fields plus the position as
  // display_order.
  auto stored = [](const json& list) {
    json out = json::array();
    for (std::size_t i = 0; i < list.size(); ++i) {
      out.push_back({{"id", list[i]["id"]},
                     {"title", list[i]["title"]},
                     {"status_id", list[i]["status_id"]},
                     {"display_order", i}});
    }
    return out;
  };
  const json expected[2] = {stored(sets[0]), stored(sets[1])};
  // A fixed seed repeats the same series of delays, from 0.2 to 40 milliseconds.
  std::mt19937 random(20261216);
  std::uniform_int_distribution<int> micros(200, 40000);
  for (int round = 0; round < kRounds; ++round) {
    // Saves alternate between the two sets, so a kill can land while one replaces the other.
    kill_while_saving(
        home, [&](sqlite3* db, int n) { return save_columns(db, sets[n % 2]); },
        std::chrono::microseconds(micros(random)));
    // Opened after the kill and closed at the end of the round, before the next fork.
    Database db = home.open();
    json columns = test::value_or_failure(get_columns(db.conn()), json());
    // The child finished at least one save before the kill, so the default columns are no valid
    // outcome.
    ASSERT_TRUE(columns == expected[0] || columns == expected[1])
        << "round " << round << ": " << columns.size() << " columns " << columns.dump().substr(0, 300);
  }
}

TEST(StoreKilled, SettingsSavesLeaveTheOldOrTheNewSet) {
  StoreHome home;
  {
    // The block closes this connection before the first fork.
    Database db = home.open();
    ASSERT_TRUE(merge_config(db.conn(), {{"url", "http://127.0.0.1:1"}, {"api_key", "k"}}).ok());
  }
  // Each set touches the settings row and the active account.
  const json sets[2] = {
      {{"language", "en"},
       {"theme", "dark"},
       {"weekly_goal", 30.0},
       {"default_activity_id", 8},
       {"show_subtasks_in_tabrivo", true},
       {"url", "http://127.0.0.1:8"}},
      {{"language", "es"},
       {"theme", "light"},
       {"weekly_goal", 40.0},
       {"default_activity_id", 9},
       {"show_subtasks_in_tabrivo", false},
       {"url", "http://127.0.0.1:9"}},
  };
  // Cuts the configuration down to the six keys the sets write, so the other settings do not
  // affect the comparison.
  auto view = [&](const json& config) {
    json out = json::object();
    for (const auto& [key, value] : sets[0].items()) out[key] = config[key];
    return out;
  };
  std::mt19937 random(161220);
  std::uniform_int_distribution<int> micros(200, 40000);
  for (int round = 0; round < kRounds; ++round) {
    kill_while_saving(
        home, [&](sqlite3* db, int n) { return merge_config(db, sets[n % 2]); },
        std::chrono::microseconds(micros(random)));
    Database db = home.open();
    json seen = view(test::value_or_failure(get_config(db.conn()), json::object()));
    // A mixture, such as language en with the url ending in 9, equals neither set.
    ASSERT_TRUE(seen == sets[0] || seen == sets[1]) << "round " << round << ": " << seen.dump();
  }
}

}  // namespace
}  // namespace tabrivo
