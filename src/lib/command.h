#pragma once
// What a command sees: the invocation as the host delivered it, the state and
// the application handle, and the one reply it must send.
#include <asio/any_io_executor.hpp>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "lib/result.h"

namespace tabrivo {

using json = nlohmann::json;

struct AppState;

// Raw bytes in place of an argument object (the host's file write).
struct BytesPayload {
  std::string bytes;
};

struct Invocation {
  std::string cmd;
  std::variant<json, BytesPayload> payload;    // the argument object, or raw bytes
  std::map<std::string, std::string> headers;  // request headers sent along
  // Sends the one reply. The host makes it safe to call from any thread.
  std::function<void(Result<json>)> reply;
};

// The application handle as commands see it (the host's `app`).
struct AppHandle {
  std::string identifier;  // names the per-user data directory
};

// What the dispatcher needs besides the invocation.
struct CommandEnv {
  asio::any_io_executor runtime;  // the asynchronous runtime's worker pool
  std::shared_ptr<AppState> state;
  AppHandle app;
};

struct CommandCall {
  Invocation inv;
  std::shared_ptr<AppState> state;
  AppHandle app;
  void reply(Result<json> r) { inv.reply(std::move(r)); }
};

enum class Start { Inline, Task };

using CommandFn = void (*)(CommandCall&&);

struct CommandRow {
  std::string_view name;
  Start start;
  CommandFn run;
};

// Each module lists its own commands; the dispatcher serves their union.
std::span<const CommandRow> utility_commands();  // lib/utility_commands.cpp
std::span<const CommandRow> store_commands();    // lib/store_commands.cpp
std::span<const CommandRow> redmine_commands();  // lib/redmine_commands.cpp

// Starts the command named by inv.cmd inline or as a task and returns true, or
// returns false at once when no command bears that name.
bool dispatch_command(Invocation&& inv, const CommandEnv& env);

// The same over a table of one's own (exact, case-sensitive name match).
bool dispatch_command_in(std::span<const CommandRow> table, Invocation&& inv, const CommandEnv& env);

// The union of the three modules' rows, in module order.
std::span<const CommandRow> all_commands();

// Every name the front-end may call, each once.
std::span<const std::string_view> expected_command_names();

}  // namespace tabrivo
