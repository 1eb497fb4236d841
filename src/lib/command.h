#pragma once
// What a command sees: the invocation as the host delivered it, the state and
// the application handle, and the one reply it must send.
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/invocation.h"

namespace tabrivo {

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
