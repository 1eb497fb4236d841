/*
 * Looks up an invocation's command by name and runs its function, either at once on the calling
 * thread or as a task posted to the runtime. The rows of the four modules are joined on first use,
 * and the first matching row wins. Both ways of starting go through run_command, which guards the
 * reply.
 */
#include <asio/post.hpp>
#include <vector>

#include "lib/command.h"

namespace tabrivo {
namespace {

constexpr std::string_view kExpectedNames[] = {
    "get_config_velk",
    "save_config_velk",
    "get_accounts_velk",
    "add_account_velk",
    "delete_account_velk",
    "get_columns_velk",
    "save_columns_velk",
    "get_priority_colors_velk",
    "save_priority_color_velk",
    "get_saved_filters_velk",
    "save_filter_velk",
    "delete_filter_velk",
    "setup_redmine",
    "get_current_user_velk",
    "get_projects_velk",
    "get_project_details_velk",
    "create_project_velk",
    "get_users_velk",
    "get_trackers_velk",
    "get_statuses_velk",
    "get_priorities_velk",
    "get_activities_velk",
    "get_issues_velk",
    "get_issue_details_velk",
    "search_issues_velk",
    "create_issue_velk",
    "update_issue_velk",
    "delete_issue_velk",
    "get_time_entries_velk",
    "log_time_velk",
    "update_time_entry_velk",
    "open_logs_velk",
    "open_browser",
    "save_file_native",
    "run_quarn_command",
};

// Every handled invocation gets exactly one reply, also when its command throws
// or replies twice.
void run_command(CommandFn fn, CommandCall&& call) {
  // The wrapping must come before the copy: fn takes the call away by move, so the exception path
  // needs a reply of its own, and an unguarded one could answer a second time after fn has
  // replied.
  call.inv.reply = reply_once(std::move(call.inv.reply));
  const ReplyFn reply = call.inv.reply;
  reply_on_throw(reply, [&] { fn(std::move(call)); });
}

}  // namespace

std::span<const std::string_view> expected_command_names() { return kExpectedNames; }

std::span<const CommandRow> all_commands() {
  // Built once, on the first call, and kept until exit, so spans handed out stay valid; the
  // initialisation is safe with several threads.
  static const std::vector<CommandRow> rows = [] {
    std::vector<CommandRow> all;
    for (auto part : {utility_commands(), store_commands(), redmine_commands(), attachment_commands()})
      all.insert(all.end(), part.begin(), part.end());
    return all;
  }();
  return rows;
}

bool dispatch_command_in(std::span<const CommandRow> table, Invocation&& inv, const CommandEnv& env) {
  const CommandRow* row = nullptr;
  for (const auto& r : table) {
    if (r.name == inv.cmd) {  // length first, then the bytes; no folding, no trimming
      row = &r;
      break;
    }
  }
  // Nothing has been moved yet, so the caller still holds the intact invocation when it gets
  // false.
  if (row == nullptr) return false;

  // The call takes its own share of the state, so a posted task does not depend on env still being
  // there.
  CommandCall call{std::move(inv), env.state, env.app};
  if (row->start == Start::Inline) {
    run_command(row->run, std::move(call));
  } else {
    // The whole invocation moves into the task; its arguments are read there.
    asio::post(env.runtime,
               [fn = row->run, call = std::move(call)]() mutable { run_command(fn, std::move(call)); });
  }
  return true;
}

bool dispatch_command(Invocation&& inv, const CommandEnv& env) {
  return dispatch_command_in(all_commands(), std::move(inv), env);
}

}  // namespace tabrivo
