/*
 * Checks that AsyncMutex runs the tasks given to it one at a time and in arrival order, and that
 * waiting tasks occupy no worker thread of the Runtime. The first tests push numbered tasks into a
 * locked vector and read it back through a last task on the same lock. The others hold one lock
 * shut with a promise and show that a second lock and plain posted work still proceed, first on
 * bare locks and then through dispatch_command_in on a real AppState.
 */
#include "base/async_mutex.h"

#include <gtest/gtest.h>

#include <asio/post.hpp>
#include <atomic>
#include <future>
#include <numeric>
#include <vector>

#include "base/runtime.h"
#include "lib/app_state.h"
#include "lib/command.h"
#include "support/shell_support.h"

namespace tabrivo {
namespace {

using namespace std::chrono_literals;

// The time limit turns a task that never runs into a failed check, where a bare get() would hang
// the test run.
template <class T>
bool ready(std::future<T>& f, std::chrono::milliseconds limit = 10s) {
  return f.wait_for(limit) == std::future_status::ready;
}

TEST(AsyncMutex, ManyTasksOnOneLockRunOnceEachInArrivalOrderNeverTogether) {
  Runtime rt(4);
  AsyncMutex<std::vector<int>> lock(rt.executor());
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  constexpr int kCount = 5000;
  for (int i = 0; i < kCount; ++i) {
    lock.lock([i, &inside, &overlaps](std::vector<int>& v) {
      // fetch_add returns the count before the addition, so anything but 0 means another task was
      // inside at that moment.
      if (inside.fetch_add(1) != 0) ++overlaps;
      v.push_back(i);
      inside.fetch_sub(1);
    });
  }
  std::promise<std::vector<int>> seen;
  auto done = seen.get_future();
  // Being last in arrival order, this task sees the list only after all kCount entries are in it.
  lock.lock([&seen](std::vector<int>& v) { seen.set_value(v); });
  ASSERT_TRUE(ready(done));
  std::vector<int> expected(kCount);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(done.get(), expected);
  EXPECT_EQ(overlaps.load(), 0);
}

TEST(AsyncMutex, ArrivalsFromManyThreadsAreEachServedOnce) {
  Runtime rt(4);
  AsyncMutex<std::vector<int>> lock(rt.executor());
  constexpr int kThreads = 8, kEach = 500;
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&lock, t] {
      // The number carries both sender and position: sender 2 with item 203 pushes 1203, and 1203
      // / 500 and 1203 % 500 give 2 and 203 back.
      for (int i = 0; i < kEach; ++i) lock.lock([n = t * kEach + i](std::vector<int>& v) { v.push_back(n); });
    });
  }
  // Every sender must be finished before the reading task is queued, or that task could arrive
  // ahead of some pushes.
  for (auto& s : senders) s.join();
  std::promise<std::vector<int>> seen;
  auto done = seen.get_future();
  lock.lock([&seen](std::vector<int>& v) { seen.set_value(v); });
  ASSERT_TRUE(ready(done));
  auto got = done.get();
  ASSERT_EQ(got.size(), static_cast<std::size_t>(kThreads * kEach));
  // Each sender's own tasks keep their order.
  std::vector<int> last(kThreads, -1);
  // Senders may interleave freely, so only the order within each one is checked. Starting from -1
  // lets item 0 pass the strict comparison.
  for (int n : got) {
    EXPECT_GT(n % kEach, last[n / kEach]);
    last[n / kEach] = n % kEach;
  }
}

TEST(AsyncMutex, WaitingOnOneLockDelaysNeitherTheOtherLockNorAWorker) {
  // Two workers: one is held by the task inside lock A; if A's waiters took the
  // other, nothing else could run.
  Runtime rt(2);
  AsyncMutex<std::vector<int>> a(rt.executor());
  AsyncMutex<int> b(rt.executor(), 0);
  std::promise<void> release_a;
  std::shared_future<void> gate = release_a.get_future().share();
  std::promise<void> a_entered;
  a.lock([gate, &a_entered](std::vector<int>& v) {
    a_entered.set_value();
    gate.wait();
    v.push_back(-1);
  });
  auto entered = a_entered.get_future();
  // Going on only once the task is inside lock A makes sure that the 100 tasks below really have
  // to wait.
  ASSERT_TRUE(ready(entered));
  for (int i = 0; i < 100; ++i) a.lock([i](std::vector<int>& v) { v.push_back(i); });

  std::promise<void> b_ran, plain_ran;
  b.lock([&b_ran](int& n) {
    ++n;
    b_ran.set_value();
  });
  asio::post(rt.executor(), [&plain_ran] { plain_ran.set_value(); });
  auto b_done = b_ran.get_future();
  auto plain_done = plain_ran.get_future();
  // These two are EXPECT, not ASSERT, so that after a failure the gate is still opened and A's
  // order still checked.
  EXPECT_TRUE(ready(b_done, 5s)) << "a task on lock B waited for lock A";
  EXPECT_TRUE(ready(plain_done, 5s)) << "A's waiters hold the free worker";

  release_a.set_value();
  std::promise<std::vector<int>> seen;
  auto done = seen.get_future();
  a.lock([&seen](std::vector<int>& v) { seen.set_value(v); });
  ASSERT_TRUE(ready(done));
  // 101 entries: -1 from the task that held the lock, then 0 to 99 from the waiters in the order
  // they were queued.
  std::vector<int> expected(101);
  std::iota(expected.begin(), expected.end(), -1);
  EXPECT_EQ(done.get(), expected);
}

// Through the dispatcher, on the real state: commands on the database lock queue
// behind a held database lock while commands on the Redmine lock go on.
std::promise<void>* g_db_gate = nullptr;
// The handlers are plain functions in a constexpr table and can capture nothing, so they share
// these counters and the gate with the test through globals.
std::atomic<int> g_db_inside{0};
std::atomic<int> g_db_overlaps{0};

// The state pointer is copied out first because call is moved into the task in the same statement
// that uses the state. A promise hands out its future only once, so each gate serves one hold_db
// call. The counter goes down before the reply, so a test that has seen the reply finds the task
// already counted out.
void hold_db(CommandCall&& call) {
  auto state = call.state;
  state->db.lock([call = std::move(call)](Database&) mutable {
    if (g_db_inside.fetch_add(1) != 0) ++g_db_overlaps;
    if (g_db_gate != nullptr) g_db_gate->get_future().wait();
    g_db_inside.fetch_sub(1);
    call.reply(json("db"));
  });
}
void use_db(CommandCall&& call) {
  auto state = call.state;
  state->db.lock([call = std::move(call)](Database&) mutable {
    if (g_db_inside.fetch_add(1) != 0) ++g_db_overlaps;
    g_db_inside.fetch_sub(1);
    call.reply(json("db"));
  });
}
void use_redmine(CommandCall&& call) {
  auto state = call.state;
  state->redmine.lock([call = std::move(call)](std::optional<RedmineClient>& slot) mutable {
    call.reply(json(slot.has_value()));
  });
}

constexpr CommandRow kStateRows[] = {
    {"hold_db", Start::Task, hold_db},
    {"use_db", Start::Task, use_db},
    {"use_redmine", Start::Task, use_redmine},
};

TEST(AsyncMutex, DispatchedCommandsQueueOnTheirOwnLockOnly) {
  test::TempDir dir;
  auto db = Database::create(dir / "tabrivo.db");
  ASSERT_TRUE(db.ok()) << db.error();
  Runtime rt(2);
  auto state = std::make_shared<AppState>(rt.executor(), std::move(db).value());
  const CommandEnv env{rt.executor(), state, {}};

  std::atomic<int> replies{0};
  auto invocation = [&replies](const char* cmd, std::promise<void>* done) {
    Invocation inv;
    inv.cmd = cmd;
    inv.payload = json::object();
    // The count goes up before the promise is set, so whoever wakes on done already sees this
    // reply included.
    inv.reply = [&replies, done](const Result<json>&) {
      ++replies;
      if (done != nullptr) done->set_value();
    };
    return inv;
  };

  std::promise<void> gate;
  g_db_gate = &gate;
  ASSERT_TRUE(dispatch_command_in(kStateRows, invocation("hold_db", nullptr), env));
  ASSERT_TRUE(test::wait_until([] { return g_db_inside.load() == 1; }, 5s));
  constexpr int kWaiters = 50;
  for (int i = 0; i < kWaiters; ++i)
    ASSERT_TRUE(dispatch_command_in(kStateRows, invocation("use_db", nullptr), env));

  std::promise<void> redmine_done;
  ASSERT_TRUE(dispatch_command_in(kStateRows, invocation("use_redmine", &redmine_done), env));
  auto f = redmine_done.get_future();
  EXPECT_TRUE(ready(f, 5s)) << "a Redmine command waited for the database lock";
  // The one reply is from use_redmine; hold_db and the 50 use_db commands are still stuck on the
  // database lock.
  EXPECT_EQ(replies.load(), 1);

  gate.set_value();
  // 52 replies in all: hold_db, 50 waiters and use_redmine.
  EXPECT_TRUE(test::wait_until([&replies] { return replies.load() == kWaiters + 2; }, 10s));
  // The gate is a local variable, so the global pointer is cleared before it goes out of scope,
  // and only after the task that waits on it has replied.
  g_db_gate = nullptr;
  EXPECT_EQ(g_db_overlaps.load(), 0);
}

}  // namespace
}  // namespace tabrivo
