// The Redmine commands: each takes its arguments, holds the Redmine lock over
// all of its requests and replies once.
#include <array>
#include <exception>
#include <optional>
#include <utility>

#include "lib/app_state.h"
#include "lib/args.h"
#include "lib/command.h"
#include "redmine/client.h"

namespace tabrivo {

namespace {

// Runs `fn` with the slot's client under the Redmine lock and replies its result.
template <class F>
void with_client(CommandCall&& call, F&& fn) {
  std::shared_ptr<AppState> state = call.state;
  state->redmine.lock(
      [call = std::move(call), fn = std::forward<F>(fn)](std::optional<RedmineClient>& slot) mutable {
        Result<json> result = make_error("Redmine client not configured");
        if (slot) {
          try {
            result = fn(*slot);
          } catch (const std::exception& e) {
            result = make_error(e.what());
          }
        }
        call.reply(std::move(result));
      });
}

template <class T>
Result<json> one(Result<T>&& r) {
  if (!r) return std::move(r).take_error();
  return T::to_json(std::move(*r));
}

template <class T>
Result<json> many(Result<std::vector<T>>&& r) {
  if (!r) return std::move(r).take_error();
  return T::list_to_json(std::move(*r));
}

Result<json> null_on_success(Status&& s) {
  if (!s) return std::move(s).take_error();
  return json();
}

// Takes every argument with `Args`; the first failure is the reply.
#define TAKE(var, expr) \
  auto var = (expr);    \
  if (!var) return call.reply(std::move(var).take_error())

void setup_redmine(CommandCall&& call) {
  Args args(call.inv);
  TAKE(url, args.text("url"));
  TAKE(api_key, args.text("apiKey"));
  // Built before the lock, so a key that is no header value leaves the slot alone.
  Result<RedmineClient> client = RedmineClient::create(*url, *api_key);
  if (!client) return call.reply(std::move(client).take_error());
  std::shared_ptr<AppState> state = call.state;
  state->redmine.lock(
      [call = std::move(call), client = std::move(*client)](std::optional<RedmineClient>& slot) mutable {
        // The front-end sets up the same account again and again; the client in
        // place keeps its open connections.
        if (!slot || !slot->same_connection(client)) slot = std::move(client);
        call.reply(json());
      });
}

void get_current_user(CommandCall&& call) {
  with_client(std::move(call), [](RedmineClient& c) { return one(c.get_current_user()); });
}

void get_projects(CommandCall&& call) {
  with_client(std::move(call), [](RedmineClient& c) { return many(c.get_projects()); });
}

void get_project_details(CommandCall&& call) {
  Args args(call.inv);
  TAKE(project_id, args.text("projectId"));
  with_client(std::move(call),
              [id = std::move(*project_id)](RedmineClient& c) { return one(c.get_project_details(id)); });
}

void create_project(CommandCall&& call) {
  Args args(call.inv);
  TAKE(data, args.value("projectData"));
  with_client(std::move(call),
              [data = std::move(*data)](RedmineClient& c) { return one(c.create_project(data)); });
}

void get_users(CommandCall&& call) {
  with_client(std::move(call), [](RedmineClient& c) { return many(c.get_users()); });
}

void get_trackers(CommandCall&& call) {
  with_client(std::move(call), [](RedmineClient& c) { return many(c.get_trackers()); });
}

void get_statuses(CommandCall&& call) {
  with_client(std::move(call), [](RedmineClient& c) { return many(c.get_statuses()); });
}

void get_priorities(CommandCall&& call) {
  with_client(std::move(call), [](RedmineClient& c) { return many(c.get_priorities()); });
}

void get_activities(CommandCall&& call) {
  with_client(std::move(call), [](RedmineClient& c) { return many(c.get_activities()); });
}

void get_issues(CommandCall&& call) {
  Args args(call.inv);
  TAKE(project_id, args.opt_text("projectId"));
  TAKE(status_id, args.opt_text("statusId"));
  TAKE(parent_id, args.opt_text("parentId"));
  TAKE(limit, args.opt_i32("limit"));
  TAKE(offset, args.opt_i32("offset"));
  IssueQuery q{std::move(*project_id), std::move(*status_id), std::move(*parent_id), *limit, *offset};
  with_client(std::move(call), [q = std::move(q)](RedmineClient& c) -> Result<json> {
    Result<IssuePage> page = c.get_issues(q);
    if (!page) return std::move(page).take_error();
    return IssuePage::to_json(std::move(*page));
  });
}

void get_issue_details(CommandCall&& call) {
  Args args(call.inv);
  TAKE(issue_id, args.i32("issueId"));
  with_client(std::move(call), [id = *issue_id](RedmineClient& c) { return one(c.get_issue_details(id)); });
}

void search_issues(CommandCall&& call) {
  Args args(call.inv);
  TAKE(query, args.text("query"));
  TAKE(project_id, args.opt_text("projectId"));
  with_client(
      std::move(call),
      [query = std::move(*query), project = std::move(*project_id)](RedmineClient& c) -> Result<json> {
        Result<std::vector<SearchHit>> hits = c.search_issues(query, project);
        if (!hits) return std::move(hits).take_error();
        return SearchHit::list_to_json(std::move(*hits));
      });
}

void create_issue(CommandCall&& call) {
  Args args(call.inv);
  TAKE(data, args.value("issueData"));
  with_client(std::move(call),
              [data = std::move(*data)](RedmineClient& c) { return one(c.create_issue(data)); });
}

void update_issue(CommandCall&& call) {
  Args args(call.inv);
  TAKE(issue_id, args.i32("issueId"));
  TAKE(data, args.value("issueData"));
  with_client(std::move(call), [id = *issue_id, data = std::move(*data)](RedmineClient& c) {
    return null_on_success(c.update_issue(id, data));
  });
}

void delete_issue(CommandCall&& call) {
  Args args(call.inv);
  TAKE(issue_id, args.i32("issueId"));
  with_client(std::move(call),
              [id = *issue_id](RedmineClient& c) { return null_on_success(c.delete_issue(id)); });
}

void get_time_entries(CommandCall&& call) {
  Args args(call.inv);
  TAKE(from, args.text("from"));
  TAKE(to, args.text("to"));
  TAKE(user_id, args.text("userId"));
  with_client(std::move(call), [from = std::move(*from), to = std::move(*to), user = std::move(*user_id)](
                                   RedmineClient& c) { return many(c.get_time_entries(from, to, user)); });
}

void log_time(CommandCall&& call) {
  Args args(call.inv);
  TAKE(entry, args.value("timeEntry"));
  with_client(std::move(call),
              [entry = std::move(*entry)](RedmineClient& c) { return one(c.log_time(entry)); });
}

void update_time_entry(CommandCall&& call) {
  Args args(call.inv);
  TAKE(entry_id, args.i32("timeEntryId"));
  TAKE(entry, args.value("timeEntry"));
  with_client(std::move(call), [id = *entry_id, entry = std::move(*entry)](RedmineClient& c) {
    return null_on_success(c.update_time_entry(id, entry));
  });
}

#undef TAKE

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

std::span<const CommandRow> redmine_commands() { return kRows; }

}  // namespace tabrivo
