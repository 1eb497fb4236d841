// Every Redmine command against the real sandbox Redmine. Tests that write
// create what they change and remove it again, so they run in any order.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include "integration/redmine_sandbox.h"
#include "support/http_server.h"

namespace tabrivo::test {
namespace {

using namespace std::chrono;

// Zero padding gives 2024-03-05 rather than 2024-3-5, so these strings sort like the dates they
// name. TimeEntriesOfTheWeek relies on that when it compares spent_on with the week's ends as
// text.
std::string iso_date(sys_days d) {
  year_month_day ymd(d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return buf;
}

// Monday and Sunday of the current week, as the week view asks for them.
std::pair<std::string, std::string> this_week() {
  // system_clock counts in UTC, so the week and its days change at midnight UTC, not local
  // midnight.
  sys_days today = floor<days>(system_clock::now());
  // Subtracting weekdays wraps modulo 7 and gives 0 to 6 days. On a Sunday the difference is 6,
  // which leads back to the Monday before it and not on to the next one.
  sys_days monday = today - (weekday(today) - Monday);
  return {iso_date(monday), iso_date(monday + days(6))};
}

using RedmineSandbox = SandboxTest;

// Microseconds since the epoch, so names from one run do not collide with records an earlier,
// aborted run left behind. The result is digits alone, which a Redmine project identifier may
// contain.
std::string unique_suffix() {
  return std::to_string(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

TEST_F(RedmineSandbox, CurrentUserAndKeys) {
  h.setup(sb.url, sb.admin_key);
  Result<json> admin = h.call("get_current_user_velk");
  ASSERT_TRUE(admin.ok()) << admin.error();
  EXPECT_EQ((*admin)["login"], "admin");
  // Pins the number of members, so a field added to the reply by accident fails here.
  EXPECT_EQ(admin->size(), 5u);

  // Trailing slashes on the configured address must not end up in the request paths.
  h.setup(sb.url + "///", sb.user_key);
  Result<json> user = h.call("get_current_user_velk");
  ASSERT_TRUE(user.ok()) << user.error();
  EXPECT_EQ((*user)["login"], sb.user_login);

  // A wrong key has to surface as ERR_AUTH from the listing commands too, not as an empty list.
  h.setup(sb.url, "not-a-key");
  for (const char* cmd :
       {"get_current_user_velk", "get_projects_velk", "get_issues_velk", "get_trackers_velk"}) {
    EXPECT_EQ(error_of(h.call(cmd)), "ERR_AUTH") << cmd;
  }
  // The search treats a refusal as no hits.
  EXPECT_EQ(*h.call("search_issues_velk", {{"query", "1"}}), json::array());
}

TEST_F(RedmineSandbox, ProjectsAndDetails) {
  h.setup(sb.url, sb.user_key);
  Result<json> projects = h.call("get_projects_velk");
  ASSERT_TRUE(projects.ok()) << projects.error();
  std::set<std::string> identifiers;
  for (const json& p : *projects) {
    identifiers.insert(p["identifier"].get<std::string>());
    EXPECT_TRUE(p["trackers"].is_array()) << p.dump();
    EXPECT_TRUE(p["created_on"].is_string()) << p.dump();
  }
  // Looks for demo among the projects instead of comparing the whole set, because other projects
  // may exist, such as the one CreateProject makes for a while.
  EXPECT_TRUE(identifiers.count("demo")) << projects->dump();

  // The identifier and the numeric id lead to the same project. Other tests depend on this when
  // they use "1" and "demo" interchangeably.
  for (const char* id : {"demo", "1"}) {
    Result<json> demo = h.call("get_project_details_velk", {{"projectId", id}});
    ASSERT_TRUE(demo.ok()) << id << ": " << demo.error();
    EXPECT_EQ((*demo)["identifier"], "demo");
    EXPECT_TRUE((*demo)["trackers"].is_array());
    EXPECT_TRUE((*demo)["issue_categories"].is_array());
  }
  EXPECT_EQ(error_of(h.call("get_project_details_velk", {{"projectId", "no-such-project"}})),
            "ERR_NOT_FOUND");
  // Put into the path as it is, this id would address the project's issue list, so the command
  // must treat it as one unknown project name.
  EXPECT_EQ(error_of(h.call("get_project_details_velk", {{"projectId", "demo/issues"}})), "ERR_NOT_FOUND");

  // For a project that exists but is closed to the key, the answer is ERR_FORBIDDEN, distinct from
  // the ERR_NOT_FOUND above.
  h.setup(sb.url, sb.outsider_key);
  EXPECT_EQ(error_of(h.call("get_project_details_velk", {{"projectId", "demo"}})), "ERR_FORBIDDEN");
}

TEST_F(RedmineSandbox, CreateProject) {
  std::string ident = "tabrivo-it-" + unique_suffix();

  h.setup(sb.url, sb.user_key);  // not an admin: refused, and the body (empty here) is the text
  EXPECT_EQ(
      error_of(h.call("create_project_velk", {{"projectData", {{"name", "X"}, {"identifier", ident}}}})),
      "Redmine Error: ");

  h.setup(sb.url, sb.admin_key);
  // Redmine refuses the capital letters and the space in "Bad Id". Its JSON body has to follow the
  // prefix unchanged; rfind with position 0 is a starts-with test.
  Result<json> refused =
      h.call("create_project_velk", {{"projectData", {{"name", "Bad"}, {"identifier", "Bad Id"}}}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().rfind("Redmine Error: {\"errors\":[", 0), 0u) << refused.error();
  EXPECT_NE(refused.error().find("Identifier"), std::string::npos) << refused.error();

  // The escapes are the UTF-8 bytes of an accented e, so the round trip does not depend on how
  // this source is encoded.
  Result<json> made = h.call("create_project_velk", {{"projectData",
                                                      {{"name", "Integration " + ident},
                                                       {"identifier", ident},
                                                       {"description", "caf\xC3\xA9"},
                                                       {"is_public", false}}}});
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ((*made)["identifier"], ident);
  EXPECT_EQ((*made)["description"], "caf\xC3\xA9");
  // A separate request by identifier shows that the project was stored and that the id in the
  // create reply is the real one.
  Result<json> again = h.call("get_project_details_velk", {{"projectId", ident}});
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ((*again)["id"], (*made)["id"]);
  EXPECT_TRUE(sb.admin(HttpMethod::Delete, "/projects/" + ident + ".json").ok());
}

TEST_F(RedmineSandbox, UsersAndReferenceLists) {
  // Redmine lists users for administrators only; the same command with the member's key is refused
  // at the end of the test.
  h.setup(sb.url, sb.admin_key);
  Result<json> users = h.call("get_users_velk");
  ASSERT_TRUE(users.ok()) << users.error();
  bool found = false;
  for (const json& u : *users) found = found || u["login"] == sb.user_login;
  EXPECT_TRUE(found) << users->dump();

  Result<json> trackers = h.call("get_trackers_velk");
  ASSERT_TRUE(trackers.ok()) << trackers.error();
  // Comparing the whole object also shows that no member besides id and name is passed on.
  EXPECT_EQ((*trackers)[0], json::parse(R"({"id":1,"name":"Bug"})"));
  Result<json> statuses = h.call("get_statuses_velk");
  ASSERT_TRUE(statuses.ok()) << statuses.error();
  EXPECT_EQ((*statuses)[0]["name"], "New");
  EXPECT_EQ((*statuses)[0].size(), 2u);
  Result<json> priorities = h.call("get_priorities_velk");
  ASSERT_TRUE(priorities.ok()) << priorities.error();
  EXPECT_GE(priorities->size(), 3u);
  EXPECT_FALSE((*priorities)[0].contains("is_default"));
  Result<json> activities = h.call("get_activities_velk");
  ASSERT_TRUE(activities.ok()) << activities.error();
  std::set<int> ids;
  // Collected into a set because the order of the activities does not matter. Activity 9 is the
  // one TimeEntriesOfTheWeek logs its time under.
  for (const json& a : *activities) ids.insert(a["id"].get<int>());
  EXPECT_TRUE(ids.contains(8) && ids.contains(9)) << activities->dump();

  h.setup(sb.url, sb.user_key);
  EXPECT_EQ(error_of(h.call("get_users_velk")), "ERR_FORBIDDEN");
}

TEST_F(RedmineSandbox, IssuePagesFiltersAndCounts) {
  h.setup(sb.url, sb.user_key);

  Result<json> first = h.call("get_issues_velk", {{"projectId", "1"}, {"limit", 100}, {"offset", 0}});
  ASSERT_TRUE(first.ok()) << first.error();
  // 100 is the most Redmine returns in one page, so a full first page shows that the limit was
  // passed on.
  EXPECT_EQ((*first)["issues"].size(), 100u);
  std::int64_t total = (*first)["total_count"];
  // The count stays 0 when the environment does not give it as a number; then just the lower bound
  // below is checked.
  if (sb.demo_issue_count > 0) {
    EXPECT_EQ(total, sb.demo_issue_count);
  }
  EXPECT_GE(total, 200);

  // Pages do not overlap and end with the remainder.
  std::set<int> seen;
  std::int64_t offset = 0;
  // With a total of 230 the offsets are 0, 100 and 200, and the last page holds 30 issues. A
  // repeated id makes insert report false, and a skipped issue leaves seen smaller than total.
  for (; offset < total; offset += 100) {
    Result<json> page =
        h.call("get_issues_velk", {{"projectId", "demo"}, {"limit", 100}, {"offset", offset}});
    ASSERT_TRUE(page.ok()) << page.error();
    for (const json& i : (*page)["issues"]) EXPECT_TRUE(seen.insert(i["id"].get<int>()).second);
  }
  EXPECT_EQ(static_cast<std::int64_t>(seen.size()), total);

  // The column counters: one issue each, with the count per status.
  Result<json> statuses = h.call("get_statuses_velk");
  ASSERT_TRUE(statuses.ok());
  std::int64_t sum = 0;
  for (const json& s : *statuses) {
    // A limit of 1 keeps the reply small, while total_count still covers every match. A status
    // without issues gives an empty list, and the loop below has nothing to check.
    Result<json> counted =
        h.call("get_issues_velk",
               {{"projectId", "1"}, {"statusId", std::to_string(s["id"].get<int>())}, {"limit", 1}});
    ASSERT_TRUE(counted.ok()) << counted.error();
    EXPECT_LE((*counted)["issues"].size(), 1u);
    for (const json& i : (*counted)["issues"]) EXPECT_EQ(i["status"]["id"], s["id"]);
    sum += (*counted)["total_count"].get<std::int64_t>();
  }
  // Adds up only if the listing without a statusId includes closed issues, which Redmine leaves
  // out by default.
  EXPECT_EQ(sum, total);

  Result<json> top = h.call("get_issues_velk", {{"projectId", "1"}, {"parentId", "none"}, {"limit", 100}});
  ASSERT_TRUE(top.ok()) << top.error();
  // Strictly fewer, because the sandbox has subtasks; an ignored "none" filter would give the full
  // total.
  EXPECT_LT((*top)["total_count"].get<std::int64_t>(), total);
  // operator[] on a const json needs the key to exist, so an issue without a parent is expected to
  // carry an explicit null.
  for (const json& i : (*top)["issues"]) EXPECT_TRUE(i["parent"].is_null()) << i["id"];

  std::string parent = std::to_string(sb.parent_issue_id);
  Result<json> subtasks = h.call("get_issues_velk", {{"projectId", "1"}, {"parentId", parent}});
  ASSERT_TRUE(subtasks.ok()) << subtasks.error();
  EXPECT_GE((*subtasks)["issues"].size(), 2u);
  for (const json& i : (*subtasks)["issues"]) EXPECT_EQ(i["parent"]["id"], sb.parent_issue_id);

  h.setup(sb.url, sb.outsider_key);
  Result<json> none = h.call("get_issues_velk", {{"projectId", "demo"}});
  EXPECT_EQ(error_of(none), "ERR_FORBIDDEN");
}

TEST_F(RedmineSandbox, IssueDetails) {
  h.setup(sb.url, sb.user_key);
  Result<json> parent = h.call("get_issue_details_velk", {{"issueId", sb.parent_issue_id}});
  ASSERT_TRUE(parent.ok()) << parent.error();
  EXPECT_GE((*parent)["children"].size(), 2u);
  bool grandchildren = false;
  // One child with an array of its own is enough: it proves the second level was loaded, while
  // childless ones may hold something else.
  for (const json& c : (*parent)["children"]) grandchildren = grandchildren || c["children"].is_array();
  EXPECT_TRUE(grandchildren) << "subtasks two levels deep";
  EXPECT_FALSE(parent->contains("watchers"));

  Result<json> journals = h.call("get_issue_details_velk", {{"issueId", sb.journal_issue_id}});
  ASSERT_TRUE(journals.ok()) << journals.error();
  ASSERT_TRUE((*journals)["journals"].is_array());
  EXPECT_GE((*journals)["journals"].size(), 1u);
  EXPECT_TRUE((*journals)["journals"][0]["user"]["id"].is_number());

  // The id is 0 when the environment names no issue with attachments, and this part is then left
  // out.
  if (sb.attachment_issue_id > 0) {
    Result<json> files = h.call("get_issue_details_velk", {{"issueId", sb.attachment_issue_id}});
    ASSERT_TRUE(files.ok()) << files.error();
    ASSERT_EQ((*files)["attachments"].size(), 2u);
    EXPECT_EQ((*files)["attachments"][0]["content_url"].get<std::string>().rfind(sb.url, 0), 0u);
  }

  // Reads the link from the other end: the child's own details must name the parent that listed
  // it.
  Result<json> child = h.call("get_issue_details_velk", {{"issueId", (*parent)["children"][0]["id"]}});
  ASSERT_TRUE(child.ok()) << child.error();
  EXPECT_EQ((*child)["parent"]["id"], sb.parent_issue_id);

  EXPECT_EQ(error_of(h.call("get_issue_details_velk", {{"issueId", 999999}})), "ERR_NOT_FOUND");
  h.setup(sb.url, sb.outsider_key);
  EXPECT_EQ(error_of(h.call("get_issue_details_velk", {{"issueId", sb.parent_issue_id}})), "ERR_FORBIDDEN");
}

// Redmine always names an issue's project; a pass-through server that hides it
// from the subtasks shows the climb against the real data.
TEST_F(RedmineSandbox, DetailsFallBackToTheParentsProject) {
  // Asks Redmine directly for the true project and the tree, since h is pointed at the hiding
  // server further down.
  RedmineHarness probe;
  probe.setup(sb.url, sb.user_key);
  Result<json> top = probe.call("get_issue_details_velk", {{"issueId", sb.parent_issue_id}});
  ASSERT_TRUE(top.ok()) << top.error();
  int mid = -1, leaf = -1;
  // Looks for a leaf two levels below the top issue, so the climb needs more than one step. If
  // several children qualify the last one wins; with none, leaf stays -1 and the assertion stops
  // the test.
  for (const json& c : (*top)["children"]) {
    if (c["children"].is_array() && !c["children"].empty()) {
      mid = c["id"];
      leaf = c["children"][0]["id"];
    }
  }
  ASSERT_GT(leaf, 0);

  Result<RedmineClient> upstream = RedmineClient::create(sb.url, sb.user_key);
  ASSERT_TRUE(upstream.ok());
  std::mutex mu;
  HttpServer hiding([&](const HttpRequest& req) {
    // The handler shares one upstream client, so requests are forwarded one at a time.
    std::lock_guard<std::mutex> lock(mu);
    Result<HttpResponse> r = upstream->send(HttpMethod::Get, req.target);
    if (!r) return HttpReply::empty(502);
    json body = json::parse(r->body, nullptr, false);
    // Only the top issue keeps its project. The middle issue loses it like the leaf does, so
    // asking the direct parent is not enough.
    bool top_issue = req.path() == "/issues/" + std::to_string(sb.parent_issue_id) + ".json";
    if (!top_issue && body.is_object() && body.contains("issue")) body["issue"].erase("project");
    return HttpReply::json(body.dump(), static_cast<int>(r->status));
  });
  // The key does not matter here, because the handler forwards with the upstream client's own key.
  h.setup(hiding.url(), "ignored");
  Result<json> issue = h.call("get_issue_details_velk", {{"issueId", leaf}});
  ASSERT_TRUE(issue.ok()) << issue.error();
  EXPECT_EQ((*issue)["project"], (*top)["project"]);
  // The project comes from the top issue, but the parent must remain the direct one and not be
  // replaced during the climb.
  EXPECT_EQ((*issue)["parent"]["id"], mid);
  EXPECT_EQ(hiding.requests().size(), 3u);  // the leaf, its parent, the top issue
}

TEST_F(RedmineSandbox, SearchByNumberAndByText) {
  h.setup(sb.url, sb.user_key);

  // The spaces around the number must not stop it from being taken as an issue number.
  Result<json> byNumber = h.call("search_issues_velk", {{"query", "  5  "}});
  ASSERT_TRUE(byNumber.ok()) << byNumber.error();
  ASSERT_GE(byNumber->size(), 1u);
  const json& hit = (*byNumber)[0];
  EXPECT_EQ(hit["id"], 5);
  EXPECT_TRUE(hit["status"].is_object());
  EXPECT_EQ(hit["project"]["name"], "Demo");
  // The text search may find issue 5 as well as the lookup by number; it must still be listed
  // once.
  int fives = 0;
  for (const json& x : *byNumber) fives += x["id"] == 5 ? 1 : 0;
  EXPECT_EQ(fives, 1);

  Result<json> text = h.call("search_issues_velk", {{"query", "keyboard"}});
  ASSERT_TRUE(text.ok()) << text.error();
  ASSERT_FALSE(text->empty());
  for (const json& x : *text) {
    // Text hits have no status member, while the hit by number above does. The website search
    // below uses this difference to recognize a hit by number.
    EXPECT_FALSE(x.contains("status"));
    EXPECT_TRUE(x["title"].is_string());
    EXPECT_TRUE(x["project"]["name"].is_string());
  }

  Result<json> scoped = h.call("search_issues_velk", {{"query", "keyboard"}, {"projectId", "demo"}});
  ASSERT_TRUE(scoped.ok()) << scoped.error();
  EXPECT_FALSE(scoped->empty());
  // Other issues may mention a 5 in their text, so hits are allowed as long as none of them comes
  // from the lookup by number.
  Result<json> elsewhere = h.call("search_issues_velk", {{"query", "5"}, {"projectId", "website"}});
  ASSERT_TRUE(elsewhere.ok()) << elsewhere.error();
  for (const json& x : *elsewhere) EXPECT_FALSE(x.contains("status")) << "issue 5 is not in website";

  Result<json> nothing = h.call("search_issues_velk", {{"query", "zzqx-no-such-words"}});
  ASSERT_TRUE(nothing.ok()) << nothing.error();
  EXPECT_EQ(*nothing, json::array());
}

TEST_F(RedmineSandbox, CreateUpdateDeleteIssue) {
  h.setup(sb.url, sb.user_key);

  Result<json> blank = h.call("create_issue_velk", {{"issueData", {{"project_id", 1}, {"subject", ""}}}});
  ASSERT_FALSE(blank.ok());
  EXPECT_EQ(blank.error().rfind("Redmine Error: {\"errors\":[", 0), 0u) << blank.error();
  EXPECT_NE(blank.error().find("Subject"), std::string::npos) << blank.error();

  std::string subject = "Integration issue " + unique_suffix();
  // The project id is text here and a number in the refused call above; both forms are sent on
  // purpose of coverage, along with a null start date and a description with a line break.
  Result<json> made = h.call("create_issue_velk", {{"issueData",
                                                    {{"project_id", "1"},
                                                     {"tracker_id", 1},
                                                     {"subject", subject},
                                                     {"description", "Línea 1\nLínea 2"},
                                                     {"parent_issue_id", sb.parent_issue_id},
                                                     {"start_date", nullptr}}}});
  ASSERT_TRUE(made.ok()) << made.error();
  int id = (*made)["id"];
  EXPECT_EQ((*made)["subject"], subject);
  EXPECT_EQ((*made)["parent"]["id"], sb.parent_issue_id);

  // The three updates change different fields, and the details are read after the last one. Status
  // 2 must survive the later calls, so fields that are not sent have to stay untouched.
  EXPECT_TRUE(h.call("update_issue_velk", {{"issueId", id}, {"issueData", {{"status_id", 2}}}})->is_null());
  EXPECT_TRUE(
      h.call("update_issue_velk", {{"issueId", id}, {"issueData", {{"notes", "Una nota"}}}})->is_null());
  EXPECT_TRUE(h.call("update_issue_velk",
                     {{"issueId", id}, {"issueData", {{"subject", subject + "!"}, {"description", "d"}}}})
                  ->is_null());
  Result<json> details = h.call("get_issue_details_velk", {{"issueId", id}});
  ASSERT_TRUE(details.ok()) << details.error();
  EXPECT_EQ((*details)["status"]["id"], 2);
  EXPECT_EQ((*details)["subject"], subject + "!");
  bool noted = false;
  // Redmine keeps a note as a journal entry, and the other updates may add entries too, so the
  // note is searched for instead of expected at a fixed place.
  for (const json& j : (*details)["journals"]) noted = noted || j["notes"] == "Una nota";
  EXPECT_TRUE(noted) << (*details)["journals"].dump();

  // An update reports a refused field as ERR_VALIDATION, whereas the create call above passes on
  // Redmine's own text.
  EXPECT_EQ(error_of(h.call("update_issue_velk", {{"issueId", id}, {"issueData", {{"subject", ""}}}})),
            "ERR_VALIDATION");
  EXPECT_EQ(error_of(h.call("update_issue_velk", {{"issueId", 999999}, {"issueData", {{"subject", "x"}}}})),
            "ERR_NOT_FOUND");

  // The refused attempt comes first, while the issue still exists. The admin's deletion is then
  // both the check and the cleanup, and a second one finds nothing.
  h.setup(sb.url, sb.outsider_key);
  EXPECT_EQ(error_of(h.call("delete_issue_velk", {{"issueId", id}})), "ERR_FORBIDDEN");
  h.setup(sb.url, sb.admin_key);
  EXPECT_TRUE(h.call("delete_issue_velk", {{"issueId", id}})->is_null());
  EXPECT_EQ(error_of(h.call("get_issue_details_velk", {{"issueId", id}})), "ERR_NOT_FOUND");
  EXPECT_EQ(error_of(h.call("delete_issue_velk", {{"issueId", id}})), "ERR_NOT_FOUND");
}

TEST_F(RedmineSandbox, TimeEntriesOfTheWeek) {
  h.setup(sb.url, sb.user_key);
  auto [monday, sunday] = this_week();
  // Taken from the same UTC clock as this_week, so the entry logged below falls inside the range
  // that is read again afterwards.
  std::string today = iso_date(floor<days>(system_clock::now()));

  Result<json> before = h.call("get_time_entries_velk", {{"from", monday}, {"to", sunday}, {"userId", "me"}});
  ASSERT_TRUE(before.ok()) << before.error();
  EXPECT_FALSE(before->empty()) << "the seed logs time this week";
  for (const json& e : *before) {
    EXPECT_GE(e["spent_on"].get<std::string>(), monday);
    EXPECT_LE(e["spent_on"].get<std::string>(), sunday);
    // The user's id is not known here, so "me" is checked by all entries sharing the first one's
    // name.
    EXPECT_EQ(e["user"]["name"], (*before)[0]["user"]["name"]);
  }

  std::string comment = "Integration " + unique_suffix();
  Result<json> logged = h.call("log_time_velk", {{"timeEntry",
                                                  {{"issue_id", sb.parent_issue_id},
                                                   {"hours", 1.25},
                                                   {"activity_id", 9},
                                                   {"comments", comment},
                                                   {"spent_on", today}}}});
  ASSERT_TRUE(logged.ok()) << logged.error();
  int id = (*logged)["id"];
  EXPECT_EQ((*logged)["hours"], 1.25);
  EXPECT_EQ((*logged)["issue"]["id"], sb.parent_issue_id);

  // The member's role may not edit logged time; an admin may.
  RedmineHarness admin;
  admin.setup(sb.url, sb.admin_key);
  Result<json> changed =
      admin.call("update_time_entry_velk", {{"timeEntryId", id}, {"timeEntry", {{"hours", 2.5}}}});
  EXPECT_TRUE(changed.ok() && changed->is_null()) << error_of(changed);
  // The refused value must leave the entry alone: the check below still expects 2.5 hours.
  EXPECT_EQ(
      error_of(admin.call("update_time_entry_velk", {{"timeEntryId", id}, {"timeEntry", {{"hours", -1}}}})),
      "ERR_VALIDATION");
  EXPECT_EQ(error_of(admin.call("update_time_entry_velk",
                                {{"timeEntryId", 999999}, {"timeEntry", {{"hours", 1}}}})),
            "ERR_NOT_FOUND");

  Result<json> after = h.call("get_time_entries_velk", {{"from", monday}, {"to", sunday}, {"userId", "me"}});
  ASSERT_TRUE(after.ok()) << after.error();
  // Holds as long as nothing else logs time for this user between the two reads.
  EXPECT_EQ(after->size(), before->size() + 1);
  bool updated = false;
  for (const json& e : *after)
    updated = updated || (e["id"] == id && e["hours"] == 2.5 && e["comments"] == comment);
  EXPECT_TRUE(updated);

  // This entry names neither an activity nor a date. Being refused, it leaves nothing behind to
  // delete.
  EXPECT_EQ(
      error_of(h.call("log_time_velk", {{"timeEntry", {{"issue_id", sb.parent_issue_id}, {"hours", 1}}}})),
      "ERR_VALIDATION");

  // Deleted with the admin key, as the member's role may not edit logged time, and after the last
  // read that counts the entry.
  EXPECT_TRUE(sb.admin(HttpMethod::Delete, "/time_entries/" + std::to_string(id) + ".json").ok());
}

}  // namespace
}  // namespace tabrivo::test
