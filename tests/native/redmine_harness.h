#pragma once
// Runs Redmine commands the way the dispatcher starts them: on a worker pool,
// with a real AppState (store in a temporary home), waiting for the one reply.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/runtime.h"
#include "lib/app_state.h"
#include "lib/command.h"
#include "support/store_support.h"

namespace tabrivo::test {

class RedmineHarness {
 public:
  RedmineHarness() : runtime_(2) { state_ = std::make_shared<AppState>(runtime_.executor(), home_.open()); }

  // The reply of `cmd` with `args`; "<no reply>" when none came within `limit`.
  Result<json> call(std::string_view cmd, json args = json::object(),
                    std::chrono::seconds limit = std::chrono::seconds(40)) {
    const CommandRow* row = nullptr;
    for (const CommandRow& r : redmine_commands()) {
      if (r.name == cmd) row = &r;
    }
    if (row == nullptr) return make_error("<no such command>");
    auto promise = std::make_shared<std::promise<Result<json>>>();
    std::future<Result<json>> future = promise->get_future();
    Invocation inv{std::string(cmd), std::move(args), {}, [promise](Result<json> r) {
                     promise->set_value(std::move(r));
                   }};
    row->run(CommandCall{std::move(inv), state_, AppHandle{"com.Pellowen.tabrivo"}});
    if (future.wait_for(limit) != std::future_status::ready) return make_error("<no reply>");
    return future.get();
  }

  // setup_redmine that must succeed.
  void setup(const std::string& url, const std::string& key) {
    Result<json> r = call("setup_redmine", {{"url", url}, {"apiKey", key}});
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_TRUE(r->is_null());
  }

  AppState& state() { return *state_; }

 private:
  StoreHome home_;
  Runtime runtime_;
  std::shared_ptr<AppState> state_;
};

// The error text of a failed reply, or "<ok: VALUE>".
inline std::string error_of(const Result<json>& r) { return r.ok() ? "<ok: " + r->dump() + ">" : r.error(); }

}  // namespace tabrivo::test
