#pragma once
// What a command sees: the invocation as the host delivered it, the state and
// the application handle, and the one reply it must send.
#include <concepts>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/async_mutex.h"
#include "base/invocation.h"

namespace tabrivo {

struct CommandCall {
  Invocation inv;
  std::shared_ptr<AppState> state;
  AppHandle app;
  void reply(Result<json> r) { inv.reply(std::move(r)); }
};

// What a command's work returns, as its reply: success with nothing is null, a
// record or a list of records goes through its own JSON conversion.
inline Result<json> to_reply(Result<json>&& r) { return std::move(r); }
inline Result<json> to_reply(Status&& r) {
  if (!r) return std::move(r).take_error();
  return json(nullptr);
}
inline Result<json> to_reply(Result<std::int64_t>&& r) {
  if (!r) return std::move(r).take_error();
  return json(*r);
}
template <class T>
requires requires(T t) {
  { T::to_json(std::move(t)) } -> std::same_as<json>;
}
Result<json> to_reply(Result<T>&& r) {
  if (!r) return std::move(r).take_error();
  return T::to_json(std::move(*r));
}
template <class T>
requires requires(std::vector<T> v) {
  { T::list_to_json(std::move(v)) } -> std::same_as<json>;
}
Result<json> to_reply(Result<std::vector<T>>&& r) {
  if (!r) return std::move(r).take_error();
  return T::list_to_json(std::move(*r));
}

// Holds `lock`, runs body(value) and replies what it returns; an exception it
// throws becomes the reply. `lock` must belong to call.state, which the queued
// task keeps alive.
template <class T, class F>
void run_locked(CommandCall&& call, AsyncMutex<T>& lock, F&& body) {
  lock.lock([call = std::move(call), body = std::forward<F>(body)](T& value) mutable {
    reply_on_throw(call.inv.reply, [&] { call.reply(to_reply(body(value))); });
  });
}

enum class Start { Inline, Task };

using CommandFn = void (*)(CommandCall&&);

struct CommandRow {
  std::string_view name;
  Start start;
  CommandFn run;
};

// Each module lists its own commands; the dispatcher serves their union.
std::span<const CommandRow> utility_commands();     // lib/utility_commands.cpp
std::span<const CommandRow> store_commands();       // lib/store_commands.cpp
std::span<const CommandRow> redmine_commands();     // lib/redmine_commands.cpp
std::span<const CommandRow> attachment_commands();  // lib/attachment_commands.cpp

// Starts the command named by inv.cmd inline or as a task and returns true, or
// returns false at once when no command bears that name.
bool dispatch_command(Invocation&& inv, const CommandEnv& env);

// The same over a table of one's own (exact, case-sensitive name match).
bool dispatch_command_in(std::span<const CommandRow> table, Invocation&& inv, const CommandEnv& env);

// The union of the modules' rows, in module order.
std::span<const CommandRow> all_commands();

// Every name the front-end may call, each once.
std::span<const std::string_view> expected_command_names();

}  // namespace tabrivo
