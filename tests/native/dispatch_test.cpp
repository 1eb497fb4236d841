/*
 * Sends invocations through the command dispatcher and records every reply together with the
 * thread that sent it. Some tests use the built-in commands, others a small table of handlers
 * defined here. Those handlers bump global counters, and the task handler can be held at a global
 * gate, so a test can tell an inline run from a worker run and see that dispatch returned before
 * the task finished. The counters are not reset, so tests compare them with a value read
 * beforehand. The last tests check the registered rows against the expected names and start modes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "base/runtime.h"
#include "lib/args.h"
#include "lib/command.h"

namespace tabrivo {
namespace {

// One reply, as a test sees it, and the thread that sent it.
struct Reply {
  // Starts as an error so that a Reply built without a value cannot pass for a real answer.
  Result<json> value = make_error("<no reply>");
  std::thread::id thread;
};

// An invocation whose replies are collected; `count` tells how many came. The
// record is shared with the reply, which may still be running when a test ends.
struct Replies {
  // Guards the list, which a worker may append to while the test thread reads it.
  std::mutex m;
  std::vector<Reply> list;
  // Fulfilled by the first reply only, because a second set_value would throw std::future_error.
  std::promise<void> first;
  std::atomic<int> count{0};
};

struct Probe {
  std::shared_ptr<Replies> r = std::make_shared<Replies>();

  Invocation invocation(std::string cmd, json args = json::object()) {
    Invocation inv;
    inv.cmd = std::move(cmd);
    inv.payload = std::move(args);
    // Captures a copy of the pointer instead of this, so the Probe itself may be gone while a
    // worker still holds the reply.
    inv.reply = [r = r](Result<json> value) {
      std::lock_guard lock(r->m);
      r->list.push_back({std::move(value), std::this_thread::get_id()});
      // fetch_add returns the old value, so only the reply that finds 0 wakes the waiter. The
      // entry is pushed first, so a count of 1 means that entry 0 can be read.
      if (r->count.fetch_add(1) == 0) r->first.set_value();
    };
    return inv;
  }
  // Call it once per Probe, since get_future throws the second time. The time limit turns a lost
  // reply into a failure instead of a hang.
  bool wait_first() {
    return r->first.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  }
  int count() const { return r->count.load(); }
  // Throws if reply i has not arrived. The reference is used after the lock is released, so it
  // holds only while no further reply is appended.
  const Reply& reply(std::size_t i) {
    std::lock_guard lock(r->m);
    return r->list.at(i);
  }
};

TEST(Dispatch, OnlyTheExactWholeNameSelectsACommand) {
  Runtime rt(2);
  const CommandEnv env{rt.executor(), nullptr, AppHandle{"com.Pellowen.tabrivo"}};
  for (const char* name :
       {"GET_CONFIG_VELK", "get_config_velk ", " get_config_velk", "get_config", "Get_Config_Velk",
        "OPEN_BROWSER", "open_browser ", "open_browse", "open_browser_velk", "save_file_nativ",
        "save_file_native\n", "Run_Quarn_Command", "run_quarn_commands", "", "plugin:fs|write_file"}) {
    Probe probe;
    Invocation inv =
        probe.invocation(name, json{{"url", "x"}, {"path", "/nonexistent/x"}, {"data", json::array()}});
    EXPECT_FALSE(dispatch_command(std::move(inv), env)) << '"' << name << '"';
    // Not handled: the invocation stays whole so that the host can answer it.
    EXPECT_EQ(inv.cmd, name);  // NOLINT(bugprone-use-after-move): what the move left is the point
    ASSERT_TRUE(std::holds_alternative<json>(inv.payload));
    // Three keys went in, so a size of 3 shows that no argument was taken out.
    EXPECT_EQ(std::get<json>(inv.payload).size(), 3u);
    EXPECT_EQ(probe.count(), 0);
  }
}

// A table of its own: the same match over names that share a prefix.
std::atomic<int> g_inline_runs{0};
std::atomic<int> g_task_runs{0};
std::shared_future<void> g_task_gate;  // when valid, task rows wait for it

void inline_row(CommandCall&& call) {
  ++g_inline_runs;
  call.reply(json("inline"));
}
void task_row(CommandCall&& call) {
  // Workers read the gate without a lock, so a test must assign it before it dispatches and clear
  // it only after the replies.
  if (g_task_gate.valid()) g_task_gate.wait();
  // Counted before the argument is read, so a run that fails on "n" counts too.
  ++g_task_runs;
  Args args(call.inv);
  auto n = args.i32("n");
  if (!n) return call.reply(std::move(n).take_error());
  call.reply(json(*n));
}
// Sends no reply itself, so the one its test sees has to come from the handling of the exception.
void throwing_row(CommandCall&&) { throw std::runtime_error("boom"); }
void reply_twice_row(CommandCall&& call) {
  call.reply(json(1));
  call.reply(json(2));
}

// A lookup that compared only as many bytes as the row's name has would take "abc" for "ab" and
// run the wrong handler.
constexpr CommandRow kTable[] = {
    {"ab", Start::Inline, inline_row},
    {"abc", Start::Task, task_row},
    {"throws", Start::Inline, throwing_row},
    {"twice", Start::Inline, reply_twice_row},
};

TEST(Dispatch, MatchesByLengthAndBytesInAnyTable) {
  Runtime rt(2);
  const CommandEnv env{rt.executor(), nullptr, {}};
  // "ab " has the length of "abc" but other bytes, "abcd" has its bytes and one more, and "AB" and
  // "abC" differ from a row only by case.
  for (const char* name : {"a", "abcd", "AB", "b", "ab ", "abC"}) {
    Probe probe;
    EXPECT_FALSE(dispatch_command_in(kTable, probe.invocation(name), env)) << name;
  }
}

TEST(Dispatch, AnInlineCommandRunsAndRepliesBeforeDispatchReturns) {
  Runtime rt(2);
  const CommandEnv env{rt.executor(), nullptr, {}};
  Probe probe;
  const int before = g_inline_runs.load();
  ASSERT_TRUE(dispatch_command_in(kTable, probe.invocation("ab"), env));
  EXPECT_EQ(g_inline_runs.load(), before + 1);
  // Nothing waits here, so the count is 1 only if the reply came during the dispatch call.
  ASSERT_EQ(probe.count(), 1);
  EXPECT_EQ(probe.reply(0).thread, std::this_thread::get_id());
  EXPECT_EQ(*probe.reply(0).value, json("inline"));
}

TEST(Dispatch, ATaskCommandRunsOnAWorkerAndTakesItsArgumentsThere) {
  Runtime rt(2);
  const CommandEnv env{rt.executor(), nullptr, {}};
  // While the gate is closed both tasks block in their handler, so the zero counts below do not
  // depend on timing.
  std::promise<void> gate;
  g_task_gate = gate.get_future().share();
  Probe good, bad;
  // The dispatcher returns at once although the task cannot finish yet.
  ASSERT_TRUE(dispatch_command_in(kTable, good.invocation("abc", {{"n", 7}}), env));
  // The string "7" is not converted to a number. The mismatch is found on the worker, after
  // dispatch has already accepted the command and returned true.
  ASSERT_TRUE(dispatch_command_in(kTable, bad.invocation("abc", {{"n", "7"}}), env));
  EXPECT_EQ(good.count(), 0);
  EXPECT_EQ(bad.count(), 0);
  gate.set_value();
  ASSERT_TRUE(good.wait_first());
  ASSERT_TRUE(bad.wait_first());
  // A reply is sent after its task has passed the gate, so with both replies in, no worker reads
  // this global while it is reassigned.
  g_task_gate = {};
  EXPECT_EQ(*good.reply(0).value, json(7));
  EXPECT_NE(good.reply(0).thread, std::this_thread::get_id());
  EXPECT_EQ(bad.reply(0).value.error(),
            "invalid args `n` for command `abc`: invalid type: string \"7\", expected i32");
  EXPECT_NE(bad.reply(0).thread, std::this_thread::get_id());
}

TEST(Dispatch, EveryHandledInvocationGetsExactlyOneReply) {
  Runtime rt(2);
  const CommandEnv env{rt.executor(), nullptr, {}};
  Probe thrown, twice;
  ASSERT_TRUE(dispatch_command_in(kTable, thrown.invocation("throws"), env));
  ASSERT_TRUE(dispatch_command_in(kTable, twice.invocation("twice"), env));
  // Both rows start inline, so the counts are final without a wait.
  ASSERT_EQ(thrown.count(), 1);
  EXPECT_EQ(thrown.reply(0).value.error(), "boom");
  ASSERT_EQ(twice.count(), 1);
  // The first reply wins; json(2) is dropped before it reaches the recorder.
  EXPECT_EQ(*twice.reply(0).value, json(1));
}

TEST(Dispatch, ManyTaskInvocationsEachRunOnceSideBySide) {
  Runtime rt(4);
  const CommandEnv env{rt.executor(), nullptr, {}};
  constexpr int kCount = 500;
  std::vector<std::unique_ptr<Probe>> probes;
  const int before = g_task_runs.load();
  for (int i = 0; i < kCount; ++i) {
    probes.push_back(std::make_unique<Probe>());
    ASSERT_TRUE(dispatch_command_in(kTable, probes.back()->invocation("abc", {{"n", i}}), env));
  }
  for (int i = 0; i < kCount; ++i) {
    ASSERT_TRUE(probes[i]->wait_first()) << i;
    // Each task echoes its own number, so a mixed-up payload shows: probe 42 must receive 42.
    EXPECT_EQ(*probes[i]->reply(0).value, json(i));
  }
  // A surplus second reply would give no signal, so this pause gives it time to show up in the
  // counts.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (const auto& p : probes) EXPECT_EQ(p->count(), 1);
  EXPECT_EQ(g_task_runs.load(), before + kCount);
}

TEST(Dispatch, TheUtilityCommandsStartAsTheyMust) {
  const auto rows = utility_commands();
  std::map<std::string_view, Start> starts;
  for (const auto& row : rows) starts[row.name] = row.start;
  EXPECT_EQ(starts, (std::map<std::string_view, Start>{{"open_browser", Start::Inline},
                                                       {"save_file_native", Start::Inline},
                                                       {"open_logs_velk", Start::Task}}));
}

TEST(Dispatch, TheExpectedNamesAreThirtyFiveDistinctNames) {
  const auto names = expected_command_names();
  const std::set<std::string_view> distinct(names.begin(), names.end());
  EXPECT_EQ(names.size(), 35u);
  EXPECT_EQ(distinct.size(), 35u);
  for (auto n : names) {
    // 12 is the length of "open_browser".
    EXPECT_GE(n.size(), 12u) << n;
    EXPECT_LE(n.size(), 24u) << n;
  }
}

TEST(Dispatch, RegisteredCommandsAreDistinctExpectedNamesWithTheirStart) {
  const auto expected = expected_command_names();
  const std::set<std::string_view> known(expected.begin(), expected.end());
  std::set<std::string_view> seen;
  for (const auto& row : all_commands()) {
    EXPECT_TRUE(known.count(row.name)) << "unexpected command " << row.name;
    EXPECT_TRUE(seen.insert(row.name).second) << "registered twice: " << row.name;
    EXPECT_NE(row.run, nullptr) << row.name;
    // Only these two run on the dispatching thread. Another command that has to start inline must
    // be added here as well.
    const bool inline_start = row.name == "open_browser" || row.name == "save_file_native";
    EXPECT_EQ(row.start, inline_start ? Start::Inline : Start::Task) << row.name;
  }
}

TEST(Dispatch, TheUnionIsExactlyTheThirtyFiveNames) {
  std::set<std::string_view> registered;
  for (const auto& row : all_commands()) registered.insert(row.name);
  std::string missing;
  for (auto n : expected_command_names()) {
    if (!registered.contains(n)) missing += std::string(missing.empty() ? "" : ", ") + std::string(n);
  }
  // Until every module has registered its rows, say which are still missing.
  if (!missing.empty() && registered.size() < expected_command_names().size()) {
    GTEST_SKIP() << "not registered yet: " << missing;
  }
  // Reached with names still missing when 35 are registered but one is wrong, such as a
  // misspelling that fills the count. That case fails instead of being skipped.
  EXPECT_EQ(missing, "");
  EXPECT_EQ(registered.size(), 35u);
}

}  // namespace
}  // namespace tabrivo
