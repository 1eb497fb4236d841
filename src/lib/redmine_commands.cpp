// The Redmine commands: each takes its arguments, holds the Redmine lock over
// all of its requests and replies once.
#include <array>
#include <optional>
#include <tuple>
#include <utility>

#include "lib/app_state.h"
#include "lib/args.h"
#include "lib/command.h"
#include "redmine/client.h"

namespace tabrivo {

namespace {

// Runs fn(client) under the Redmine lock and replies what it returns.
template <class F>
void with_client(CommandCall&& call, F&& fn) {
  // The reference is taken before the call is moved away, because run_locked takes over the call
  // while still needing the state's Redmine slot.
  AppState& state = *call.state;
  run_locked(std::move(call), state.redmine,
             [fn = std::forward<F>(fn)](std::optional<RedmineClient>& slot) mutable -> Result<json> {
               // The slot stays empty until a client is put in it, as setup_redmine does; a
               // command that comes earlier gets this error and sends no request.
               if (!slot) return make_error("Redmine client not configured");
               // fn gets a reference to the client inside the slot, so it may use it only while
               // the lock is held and must not keep it.
               return to_reply(fn(*slot));
             });
}

// Fills the slot that with_client reads. It calls run_locked directly, since with_client answers
// an empty slot with an error and the first setup finds it empty.
void setup_redmine(CommandCall&& call) {
  Args args(call.inv);
  auto taken = take(call, args.text("url"), args.text("apiKey"));
  // This return sends no reply of its own, so the command's one reply on bad arguments has to come
  // from take(). The other handlers here rely on the same rule.
  if (!taken) return;
  auto [url, api_key] = std::move(*taken);
  // Built before the lock, so a key that is no header value leaves the slot alone.
  Result<RedmineClient> client = RedmineClient::create(url, api_key);
  // A failed create() replies here and never reaches the slot, so a client set up earlier keeps
  // working.
  if (!client) return call.reply(std::move(client).take_error());
  AppState& state = *call.state;
  // The lambda is mutable because the new client is moved out of its capture into the slot; a
  // const capture could not be moved from.
  run_locked(std::move(call), state.redmine,
             [client = std::move(*client)](std::optional<RedmineClient>& slot) mutable -> Result<json> {
               // The front-end sets up the same account again and again; the client in
               // place keeps its open connections.
               if (!slot || !slot->same_connection(client)) slot = std::move(client);
               // Both outcomes reply with the same empty value, so the caller cannot tell a kept
               // client from a replaced one.
               return json();
             });
}

// With no arguments to take, the call goes straight to with_client. The other handlers without
// arguments have the same shape.
void get_current_user(CommandCall&& call) {
  with_client(std::move(call), [](RedmineClient& c) { return c.get_current_user(); });
}

void get_projects(CommandCall&& call) {
  with_client(std::move(call), [](RedmineClient& c) { return c.get_projects(); });
}

void get_project_details(CommandCall&& call) {
  // The project id is taken as text, unlike issue and time entry ids, which are read as 32-bit
  // integers.
  auto taken = take(call, Args(call.inv).text("projectId"));
  if (!taken) return;
  // The id is moved out of the local tuple into the lambda, which then owns it and does not depend
  // on this function's locals while it waits for the lock.
  with_client(std::move(call),
              [id = std::get<0>(std::move(*taken))](RedmineClient& c) { return c.get_project_details(id); });
}

void create_project(CommandCall&& call) {
  auto taken = take(call, Args(call.inv).value("projectData"));
  if (!taken) return;
  // The JSON value is passed on as it came; this handler does not look at its fields. create_issue
  // and log_time do the same.
  with_client(std::move(call),
              [data = std::get<0>(std::move(*taken))](RedmineClient& c) { return c.create_project(data); });
}

void get_users(CommandCall&& call) {
  with_client(std::move(call), [](RedmineClient& c) { return c.get_users(); });
}

void get_trackers(CommandCall&& call) {
  with_client(std::move(call), [](RedmineClient& c) { return c.get_trackers(); });
}

void get_statuses(CommandCall&& call) {
  with_client(std::move(call), [](RedmineClient& c) { return c.get_statuses(); });
}

void get_priorities(CommandCall&& call) {
  with_client(std::move(call), [](RedmineClient& c) { return c.get_priorities(); });
}

void get_activities(CommandCall&& call) {
  with_client(std::move(call), [](RedmineClient& c) { return c.get_activities(); });
}

void get_issues(CommandCall&& call) {
  Args args(call.inv);
  // The readers' order fixes the order of the tuple, and so of the names bound below; a new
  // argument has to be added at the same position in both.
  auto taken = take(call, args.opt_text("projectId"), args.opt_text("statusId"), args.opt_text("parentId"),
                    args.opt_i32("limit"), args.opt_i32("offset"));
  if (!taken) return;
  auto [project_id, status_id, parent_id, limit, offset] = std::move(*taken);
  // The fields are filled by position. The first three come from the same kind of reader, so
  // swapping two of them would still compile and filter by the wrong id.
  IssueQuery q{std::move(project_id), std::move(status_id), std::move(parent_id), limit, offset};
  with_client(std::move(call), [q = std::move(q)](RedmineClient& c) { return c.get_issues(q); });
}

void get_issue_details(CommandCall&& call) {
  auto taken = take(call, Args(call.inv).i32("issueId"));
  if (!taken) return;
  with_client(std::move(call),
              [id = std::get<0>(*taken)](RedmineClient& c) { return c.get_issue_details(id); });
}

void search_issues(CommandCall&& call) {
  Args args(call.inv);
  auto taken = take(call, args.text("query"), args.opt_text("projectId"));
  if (!taken) return;
  auto [query, project_id] = std::move(*taken);
  // Each bound name is moved into a capture of its own, so the lambda holds the texts themselves
  // and not references into the tuple.
  with_client(std::move(call), [query = std::move(query), project = std::move(project_id)](RedmineClient& c) {
    return c.search_issues(query, project);
  });
}

void create_issue(CommandCall&& call) {
  auto taken = take(call, Args(call.inv).value("issueData"));
  if (!taken) return;
  with_client(std::move(call),
              [data = std::get<0>(std::move(*taken))](RedmineClient& c) { return c.create_issue(data); });
}

void update_issue(CommandCall&& call) {
  Args args(call.inv);
  // Both arguments are taken before the lock is requested, so a bad issue id or missing data never
  // waits for another Redmine command.
  auto taken = take(call, args.i32("issueId"), args.value("issueData"));
  if (!taken) return;
  auto [id, data] = std::move(*taken);
  with_client(std::move(call),
              [id = id, data = std::move(data)](RedmineClient& c) { return c.update_issue(id, data); });
}

void delete_issue(CommandCall&& call) {
  auto taken = take(call, Args(call.inv).i32("issueId"));
  if (!taken) return;
  with_client(std::move(call), [id = std::get<0>(*taken)](RedmineClient& c) { return c.delete_issue(id); });
}

void get_time_entries(CommandCall&& call) {
  Args args(call.inv);
  // All three are read with text(), not opt_text() as in get_issues, so the range and the user are
  // required here.
  auto taken = take(call, args.text("from"), args.text("to"), args.text("userId"));
  if (!taken) return;
  auto [from, to, user_id] = std::move(*taken);
  with_client(std::move(call), [from = std::move(from), to = std::move(to), user = std::move(user_id)](
                                   RedmineClient& c) { return c.get_time_entries(from, to, user); });
}

void log_time(CommandCall&& call) {
  auto taken = take(call, Args(call.inv).value("timeEntry"));
  if (!taken) return;
  with_client(std::move(call),
              [entry = std::get<0>(std::move(*taken))](RedmineClient& c) { return c.log_time(entry); });
}

void update_time_entry(CommandCall&& call) {
  Args args(call.inv);
  // Same pattern as update_issue: the integer id is copied into the lambda and the JSON value is
  // moved.
  auto taken = take(call, args.i32("timeEntryId"), args.value("timeEntry"));
  if (!taken) return;
  auto [id, entry] = std::move(*taken);
  with_client(std::move(call), [id = id, entry = std::move(entry)](RedmineClient& c) {
    return c.update_time_entry(id, entry);
  });
}

// Maps the command names to their handlers; apart from setup_redmine the names end in "_velk"
// while the functions do not. The size is written out: a twentieth row does not compile until 19
// is raised, and raising it without a row leaves an empty one at the end.
constexpr std::array<CommandRow, 19> kRows = {{
    {"setup_redmine", Start::Task, setup_redmine},
    {"get_current_user_velk", Start::Task, get_current_user},
    {"get_projects_velk", Start::Task, get_projects},
    {"get_project_details_velk", Start::Task, get_project_details},
    {"create_project_velk", Start::Task, create_project},
    {"get_users_velk", Start::Task, get_users},
    {"get_trackers_velk", Start::Task, get_trackers},
    {"get_statuses_velk", Start::Task, get_statuses},
    {"get_priorities_velk", Start::Task, get_priorities},
    {"get_activities_velk", Start::Task, get_activities},
    {"get_issues_velk", Start::Task, get_issues},
    {"get_issue_details_velk", Start::Task, get_issue_details},
    {"search_issues_velk", Start::Task, search_issues},
    {"create_issue_velk", Start::Task, create_issue},
    {"update_issue_velk", Start::Task, update_issue},
    {"delete_issue_velk", Start::Task, delete_issue},
    {"get_time_entries_velk", Start::Task, get_time_entries},
    {"log_time_velk", Start::Task, log_time},
    {"update_time_entry_velk", Start::Task, update_time_entry},
}};

}  // namespace

// The span points into a constant with static storage, so it stays valid for the whole run and
// callers need no copy.
std::span<const CommandRow> redmine_commands() { return kRows; }

}  // namespace tabrivo
