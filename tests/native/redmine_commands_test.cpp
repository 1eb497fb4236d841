// What each Redmine command sends and how it reads the reply, against a
// scripted local server.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "native/redmine_harness.h"
#include "redmine/client.h"
#include "support/http_server.h"

namespace tabrivo::test {
namespace {

// Carries a subject, a project and a status, the parts that both the issue list and the search
// results are checked for.
const char* kIssue7 =
    R"({"id":7,"subject":"Seven","project":{"id":1,"name":"Demo"},"status":{"id":2,"name":"In Progress"}})";

// A server that answers each "METHOD target" from a table, 404 otherwise.
class Scripted {
 public:
  // The table is looked up by method and path without the query, so one entry answers any query
  // string and tests check the query on the recorded request. The reply is copied while the lock
  // is held, because on() may replace the entry.
  Scripted()
      : server_([this](const HttpRequest& req) {
          std::lock_guard<std::mutex> lock(mu_);
          auto it = replies_.find(req.method + " " + req.path());
          return it == replies_.end() ? HttpReply::empty(404) : it->second;
        }) {}
  // Replaces an earlier reply for the same key, which lets a test change the server's answer
  // between two calls.
  void on(const std::string& method_path, HttpReply reply) {
    std::lock_guard<std::mutex> lock(mu_);
    replies_[method_path] = std::move(reply);
  }
  HttpServer& server() { return server_; }

 private:
  // Guards replies_, which both the request handler and on() use.
  std::mutex mu_;
  std::map<std::string, HttpReply> replies_;
  // Declared last so that it is built after the mutex and the table its handler uses, and is
  // destroyed before them.
  HttpServer server_;
};

class RedmineCommands : public ::testing::Test {
 protected:
  // The base URL ends in a slash here, yet the expected paths begin with a single one, so these
  // tests also depend on the two being joined without doubling it.
  void SetUp() override { h.setup(s.server().url() + "/", "key"); }
  HttpRequest last() { return s.server().last_request(); }
  std::vector<HttpRequest> requests() { return s.server().requests(); }

  // Declared before the harness, so the server exists before the client is set up and outlives it.
  Scripted s;
  RedmineHarness h;
};

TEST(RedmineSlot, EmptySlotRepliesNotConfiguredWithoutNetwork) {
  RedmineHarness h;
  // The arguments are well formed for each command, so the error can only come from the empty slot
  // and not from argument checking.
  const std::pair<const char*, json> calls[] = {
      {"get_current_user_velk", json::object()},
      {"get_projects_velk", json::object()},
      {"get_project_details_velk", {{"projectId", "1"}}},
      {"create_project_velk", {{"projectData", json::object()}}},
      {"get_users_velk", json::object()},
      {"get_trackers_velk", json::object()},
      {"get_statuses_velk", json::object()},
      {"get_priorities_velk", json::object()},
      {"get_activities_velk", json::object()},
      {"get_issues_velk", json::object()},
      {"get_issue_details_velk", {{"issueId", 1}}},
      {"search_issues_velk", {{"query", "x"}}},
      {"create_issue_velk", {{"issueData", json::object()}}},
      {"update_issue_velk", {{"issueId", 1}, {"issueData", json::object()}}},
      {"delete_issue_velk", {{"issueId", 1}}},
      {"get_time_entries_velk", {{"from", ""}, {"to", ""}, {"userId", "me"}}},
      {"log_time_velk", {{"timeEntry", json::object()}}},
      {"update_time_entry_velk", {{"timeEntryId", 1}, {"timeEntry", json::object()}}},
  };
  for (const auto& [cmd, args] : calls) {
    EXPECT_EQ(error_of(h.call(cmd, args)), "Redmine client not configured") << cmd;
  }
}

TEST(RedmineSlot, ArgumentsAreCheckedBeforeAnythingElse) {
  RedmineHarness h;
  // No client is set up in this test, so an argument error, and not the unconfigured one, proves
  // which check comes first.
  EXPECT_EQ(error_of(h.call("search_issues_velk", {{"query", nullptr}})),
            "invalid args `query` for command `search_issues_velk`: invalid type: null, expected a string");
  // rfind with position 0 looks only at the start of the string, so a result of 0 means that the
  // message begins with this text.
  EXPECT_EQ(error_of(h.call("get_issues_velk", {{"limit", 2.5}})).rfind("invalid args `limit`", 0), 0u);
  EXPECT_EQ(
      error_of(h.call("setup_redmine", {{"url", "http://x"}})),
      "invalid args `apiKey` for command `setup_redmine`: command setup_redmine missing required key apiKey");
}

TEST(RedmineSlot, AFailedSetupKeepsTheEarlierClient) {
  HttpServer server([](const HttpRequest&) { return HttpReply::json(R"({"projects":[]})"); });
  RedmineHarness h;
  // A line break cannot be part of a header value, so setup fails on the key. The slot was empty
  // before and stays empty.
  EXPECT_EQ(error_of(h.call("setup_redmine", {{"url", server.url()}, {"apiKey", "a\nb"}})),
            "failed to parse header value");
  EXPECT_EQ(error_of(h.call("get_projects_velk")), "Redmine client not configured");
  h.setup(server.url(), "good");
  // The same failure with a filled slot, this time through the DEL character. The next call must
  // still reach the local server with the key "good", which shows that neither the new URL nor the
  // new key was taken over.
  EXPECT_EQ(error_of(h.call("setup_redmine", {{"url", "http://elsewhere"}, {"apiKey", "bad\x7f"}})),
            "failed to parse header value");
  EXPECT_EQ(*h.call("get_projects_velk"), json::array());
  EXPECT_EQ(server.last_request().header("x-redmine-api-key"), "good");
}

TEST_F(RedmineCommands, IssueListQueries) {
  s.on("GET /issues.json", HttpReply::json(R"({"issues":[],"total_count":0})"));
  struct Case {
    json args;
    const char* query;
  };
  // Without arguments the query asks for any status, 100 issues and offset 0, and a null argument
  // counts as missing. Only the exact parentId "none" turns into the filter !*, sent as %21*;
  // "None" and " none" pass through as ordinary values. An empty projectId is still a value and
  // gives "project_id=". Numbers such as -5 are sent without clamping.
  const Case cases[] = {
      {json::object(), "status_id=*&include=children%2Cparent&limit=100&offset=0"},
      {{{"projectId", "7"}, {"statusId", "3"}, {"parentId", "none"}, {"limit", 1}, {"offset", 0}},
       "status_id=3&include=children%2Cparent&limit=1&offset=0&project_id=7&parent_id=%21*"},
      {{{"projectId", "demo"}}, "status_id=*&include=children%2Cparent&limit=100&offset=0&project_id=demo"},
      {{{"parentId", "None"}}, "status_id=*&include=children%2Cparent&limit=100&offset=0&parent_id=None"},
      {{{"parentId", " none"}}, "status_id=*&include=children%2Cparent&limit=100&offset=0&parent_id=+none"},
      {{{"parentId", "12"}, {"statusId", nullptr}, {"limit", -5}, {"offset", 200}},
       "status_id=*&include=children%2Cparent&limit=-5&offset=200&parent_id=12"},
      {{{"projectId", ""}, {"statusId", "!*"}},
       "status_id=%21*&include=children%2Cparent&limit=100&offset=0&project_id="},
  };
  for (const Case& c : cases) {
    Result<json> r = h.call("get_issues_velk", c.args);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(last().path(), "/issues.json");
    EXPECT_EQ(last().query(), c.query) << c.args.dump();
  }
}

TEST_F(RedmineCommands, IssueListTotalCount) {
  std::string two = std::string("[") + kIssue7 + "," + kIssue7 + "]";
  // The server's total is used only when it is an integer that fits in signed 64 bits, and -1
  // qualifies. Otherwise the number of issues received stands in: 9223372036854775808 is 2^63, one
  // too many, so the two listed issues give 2.
  const std::pair<std::string, json> cases[] = {
      {R"({"issues":)" + two + R"(,"total_count":250})", 250},
      {R"({"issues":)" + two + "}", 2},
      {R"({"issues":)" + two + R"(,"total_count":2.5})", 2},
      {R"({"issues":)" + two + R"(,"total_count":"250"})", 2},
      {R"({"issues":)" + two + R"(,"total_count":null})", 2},
      {R"({"issues":)" + two + R"(,"total_count":-1})", -1},
      {R"({"issues":)" + two + R"(,"total_count":9223372036854775808})", 2},
      {R"({"issues":[],"total_count":31})", 31},
  };
  for (const auto& [body, count] : cases) {
    s.on("GET /issues.json", HttpReply::json(body));
    Result<json> r = h.call("get_issues_velk", {{"statusId", "3"}, {"limit", 1}});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ((*r)["total_count"], count) << body;
    // The reply object has two members, the issues and the total.
    EXPECT_EQ(r->size(), 2u);
  }
  // The fallback for the total does not extend to the list itself: a body without issues is an
  // error.
  s.on("GET /issues.json", HttpReply::json(R"({"total_count":3})"));
  EXPECT_EQ(error_of(h.call("get_issues_velk")), "invalid type: null, expected a sequence");
  // One issue without its required subject fails the whole list.
  s.on("GET /issues.json", HttpReply::json(R"({"issues":[{"id":1}]})"));
  EXPECT_EQ(error_of(h.call("get_issues_velk")), "missing field `subject`");
}

TEST_F(RedmineCommands, IssuesAreReducedToTheirFields) {
  s.on("GET /issues.json",
       HttpReply::json(std::string(R"({"issues":[)") + kIssue7 + R"(],"total_count":1,"limit":25})"));
  Result<json> r = h.call("get_issues_velk");
  ASSERT_TRUE(r.ok()) << r.error();
  const json& issue = (*r)["issues"][0];
  EXPECT_EQ(issue["subject"], "Seven");
  EXPECT_EQ(issue["project"], json::parse(R"({"id":1,"name":"Demo"})"));
  // contains() comes first because a missing key and a null one must be told apart: absent fields
  // are expected as explicit nulls.
  EXPECT_TRUE(issue.contains("children") && issue["children"].is_null());
  EXPECT_EQ(issue.size(), 21u);
  // Paging members of the server's body, such as its limit of 25, are not passed on.
  EXPECT_EQ(r->dump().find("\"limit\""), std::string::npos);
}

TEST_F(RedmineCommands, DetailsClimbToTheNearestAncestorWithAProject) {
  // The chain is 30 to 20 to 10, and only 10 names a project, so asking for 30 takes three
  // requests. Issue 5 has no parent to climb to, and the parent of 6 is not scripted and answers
  // 404.
  s.on("GET /issues/30.json", HttpReply::json(R"({"issue":{"id":30,"subject":"leaf","parent":{"id":20}}})"));
  s.on("GET /issues/20.json", HttpReply::json(R"({"issue":{"id":20,"subject":"mid","parent":{"id":10}}})"));
  s.on("GET /issues/10.json",
       HttpReply::json(
           R"({"issue":{"id":10,"subject":"top","project":{"id":4,"name":"Ops"},"status":{"id":1}}})"));
  s.on("GET /issues/5.json", HttpReply::json(R"({"issue":{"id":5,"subject":"alone"}})"));
  s.on("GET /issues/6.json", HttpReply::json(R"({"issue":{"id":6,"subject":"orphan","parent":{"id":99}}})"));
  s.on("GET /issues/21.json", HttpReply::json(R"({"issue":{"id":21,"subject":"mid","parent":{"id":10}}})"));

  Result<json> r = h.call("get_issue_details_velk", {{"issueId", 30}});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ((*r)["project"], json::parse(R"({"id":4,"name":"Ops"})"));
  EXPECT_EQ((*r)["subject"], "leaf");
  // The leaf keeps its own parent link, although the project came from two levels up.
  EXPECT_EQ((*r)["parent"]["id"], 20);
  EXPECT_TRUE((*r)["status"].is_null());  // nothing else of the ancestors is taken
  ASSERT_EQ(requests().size(), 3u);
  for (const HttpRequest& req : requests()) {
    EXPECT_EQ(req.query(), "include=children%2Cjournals%2Cwatchers%2Cparent%2Cattachments");
  }

  // Clearing the log makes the following count refer to this call alone: 21 and its parent 10, so
  // two requests.
  s.server().clear_requests();
  r = h.call("get_issue_details_velk", {{"issueId", 21}});
  EXPECT_EQ((*r)["project"]["name"], "Ops");
  EXPECT_EQ(requests().size(), 2u);

  s.server().clear_requests();
  // With neither a project nor a parent the climb ends at once, and the null project is a valid
  // result, not an error.
  r = h.call("get_issue_details_velk", {{"issueId", 5}});
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE((*r)["project"].is_null());
  EXPECT_EQ(requests().size(), 1u);

  // A failed ancestor request fails the whole command even though issue 6 itself was read. Issue 8
  // is missing itself and gives the same error.
  EXPECT_EQ(error_of(h.call("get_issue_details_velk", {{"issueId", 6}})), "ERR_NOT_FOUND");
  EXPECT_EQ(error_of(h.call("get_issue_details_velk", {{"issueId", 8}})), "ERR_NOT_FOUND");
}

// Issues 1 and 2 name each other as parent. The climb must notice that 1 was already visited and
// return it without a project after two requests; otherwise it would not end.
TEST_F(RedmineCommands, DetailsStopClimbingAParentLoop) {
  s.on("GET /issues/1.json", HttpReply::json(R"({"issue":{"id":1,"subject":"a","parent":{"id":2}}})"));
  s.on("GET /issues/2.json", HttpReply::json(R"({"issue":{"id":2,"subject":"b","parent":{"id":1}}})"));
  Result<json> r = h.call("get_issue_details_velk", {{"issueId", 1}});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE((*r)["project"].is_null());
  EXPECT_EQ(requests().size(), 2u);
}

// On a refusal these commands pass on the server's own text after a fixed prefix, so the reason
// for the refusal reaches the caller. The data argument is wrapped under its key unchanged, even
// when it is null.
TEST_F(RedmineCommands, CreatingCommandsReplyTheBodyOfARefusal) {
  const std::string refusal = R"({"errors":["Subject cannot be blank"]})";
  s.on("POST /issues.json", HttpReply::json(refusal, 422));
  s.on("POST /projects.json", HttpReply::json(refusal, 422));
  EXPECT_EQ(error_of(h.call("create_issue_velk", {{"issueData", {{"project_id", 1}}}})),
            "Redmine Error: " + refusal);
  EXPECT_EQ(last().body, R"({"issue":{"project_id":1}})");
  EXPECT_EQ(error_of(h.call("create_project_velk", {{"projectData", nullptr}})), "Redmine Error: " + refusal);
  EXPECT_EQ(last().body, R"({"project":null})");

  // An empty refusal body leaves just the prefix, and the 401 gets no error code of its own here.
  s.on("POST /projects.json", HttpReply::empty(401));
  EXPECT_EQ(error_of(h.call("create_project_velk", {{"projectData", json::object()}})), "Redmine Error: ");

  HttpReply latin = HttpReply::json("{\"errors\":[\"Caf\xE9\"]}", 500);
  // The charset label makes the refusal text go through decoding: the single byte E9 has to come
  // out as the UTF-8 pair C3 A9.
  latin.headers = {{"Content-Type", "application/json; charset=latin1"}};
  s.on("POST /issues.json", latin);
  EXPECT_EQ(error_of(h.call("create_issue_velk", {{"issueData", json::object()}})),
            "Redmine Error: {\"errors\":[\"Caf\xC3\xA9\"]}");

  // A 2xx body must be JSON bytes: empty and byte-order-marked bodies fail.
  for (const char* body : {"", "\xEF\xBB\xBF{\"issue\":{}}", "  "}) {
    s.on("POST /issues.json", HttpReply::json(body, 201));
    Result<json> r = h.call("create_issue_velk", {{"issueData", json::object()}});
    ASSERT_FALSE(r.ok());
    // Only the start is compared, since the rest is the JSON parser's own message.
    EXPECT_EQ(r.error().rfind("error decoding response body: ", 0), 0u) << r.error();
  }
  // This is valid JSON but lacks the outer project member, so the record reader is given null and
  // complains about that.
  s.on("POST /projects.json", HttpReply::json(R"({"id":3})", 201));
  EXPECT_EQ(error_of(h.call("create_project_velk", {{"projectData", json::object()}})),
            "invalid type: null, expected struct Project");

  s.on("POST /issues.json", HttpReply::json(std::string(R"({"issue":)") + kIssue7 + "}", 201));
  Result<json> made =
      h.call("create_issue_velk", {{"issueData", {{"subject", "Seven"}, {"project_id", "1"}}}});
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ((*made)["id"], 7);
  // The project id stays the string it was given as, and the keys go out sorted although subject
  // was listed first.
  EXPECT_EQ(last().body, R"({"issue":{"project_id":"1","subject":"Seven"}})");
  EXPECT_EQ(last().header("content-type"), "application/json");
}

// Unlike the creating commands for issues and projects, these reduce a refusal to a short code
// such as ERR_VALIDATION and drop the server's text. A successful update or delete replies null
// whatever the body holds.
TEST_F(RedmineCommands, UpdatesAndDeletesUseTheResponseCheck) {
  s.on("PUT /issues/4.json", HttpReply::json(R"({"errors":["x"]})", 422));
  EXPECT_EQ(error_of(h.call("update_issue_velk", {{"issueId", 4}, {"issueData", {{"status_id", 3}}}})),
            "ERR_VALIDATION");
  EXPECT_EQ(last().method, "PUT");
  EXPECT_EQ(last().body, R"({"issue":{"status_id":3}})");

  // A negative id goes into the path as it is, and the data may be any JSON value, here an array.
  s.on("PUT /issues/-4.json", HttpReply::json(R"({"ok":true})"));
  EXPECT_TRUE(
      h.call("update_issue_velk", {{"issueId", -4}, {"issueData", json::array({1, "a"})}})->is_null());
  EXPECT_EQ(last().body, R"({"issue":[1,"a"]})");

  s.on("DELETE /issues/4.json", HttpReply::empty(204));
  EXPECT_TRUE(h.call("delete_issue_velk", {{"issueId", 4}})->is_null());
  EXPECT_EQ(last().method, "DELETE");
  EXPECT_EQ(last().body, "");
  EXPECT_EQ(last().query(), "");

  // Logging time also sends a POST, but its refusals follow the short codes of this group and not
  // the body text.
  s.on("POST /time_entries.json", HttpReply::json(R"({"errors":["Hours is invalid"]})", 422));
  EXPECT_EQ(error_of(h.call("log_time_velk", {{"timeEntry", nullptr}})), "ERR_VALIDATION");
  EXPECT_EQ(last().body, R"({"time_entry":null})");

  s.on("PUT /time_entries/-3.json", HttpReply::empty(204));
  EXPECT_TRUE(
      h.call("update_time_entry_velk", {{"timeEntryId", -3}, {"timeEntry", {{"hours", 1.5}}}})->is_null());
  EXPECT_EQ(last().body, R"({"time_entry":{"hours":1.5}})");
  // No reply is scripted for entry 9, so the server's default 404 produces this code.
  EXPECT_EQ(error_of(h.call("update_time_entry_velk", {{"timeEntryId", 9}, {"timeEntry", json::object()}})),
            "ERR_NOT_FOUND");
}

TEST_F(RedmineCommands, TimeEntries) {
  const char* entry =
      R"({"id":1,"project":{"id":1,"name":"Demo"},"user":{"id":5,"name":"Jo"},"activity":{"id":9,"name":"Dev"},)"
      R"("hours":1.25,"comments":"c","spent_on":"2024-05-06","created_on":"x"})";
  s.on("GET /time_entries.json",
       HttpReply::json(std::string(R"({"time_entries":[)") + entry + R"(],"total_count":250})"));
  Result<json> r =
      h.call("get_time_entries_velk", {{"from", "2024-05-06"}, {"to", "2024-05-12"}, {"userId", "me"}});
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0]["hours"], 1.25);
  // Members the record type does not know are dropped, even though the server sent this one.
  EXPECT_FALSE((*r)[0].contains("created_on"));
  EXPECT_EQ(last().query(), "from=2024-05-06&to=2024-05-12&user_id=me&limit=100");

  ASSERT_TRUE(
      h.call("get_time_entries_velk", {{"from", "a b&c=d#\xC3\xA9"}, {"to", ""}, {"userId", ""}}).ok());
  // Query values use form encoding: a space becomes a plus sign, and the characters that would
  // split the query (&, = and #) are escaped. Empty arguments are still sent as empty parameters.
  EXPECT_EQ(last().query(), "from=a+b%26c%3Dd%23%C3%A9&to=&user_id=&limit=100");

  // The entry lacks an activity, which is required, while the comments that are missing too are
  // not what the error names.
  s.on("GET /time_entries.json",
       HttpReply::json(
           R"({"time_entries":[{"id":1,"project":{"id":1},"user":{"id":1},"hours":1,"spent_on":"d"}]})"));
  EXPECT_EQ(error_of(h.call("get_time_entries_velk", {{"from", ""}, {"to", ""}, {"userId", ""}})),
            "missing field `activity`");

  s.on("POST /time_entries.json", HttpReply::json(std::string(R"({"time_entry":)") + entry + "}", 201));
  Result<json> logged = h.call("log_time_velk", {{"timeEntry", {{"issue_id", 7}, {"hours", 1.25}}}});
  ASSERT_TRUE(logged.ok()) << logged.error();
  EXPECT_EQ((*logged)["spent_on"], "2024-05-06");
  // Here an empty 201 body is read as null and fails in the record reader, whereas
  // create_issue_velk rejects an empty body as undecodable JSON.
  s.on("POST /time_entries.json", HttpReply::empty(201));
  EXPECT_EQ(error_of(h.call("log_time_velk", {{"timeEntry", json::object()}})),
            "invalid type: null, expected struct TimeEntry");
}

TEST_F(RedmineCommands, ReferenceListsAndProjects) {
  s.on("GET /trackers.json",
       HttpReply::json(R"({"trackers":[{"id":1,"name":"Bug","default_status":{"id":1}}]})"));
  s.on("GET /issue_statuses.json",
       HttpReply::json(R"({"issue_statuses":[{"id":1,"name":"New","is_closed":false}]})"));
  s.on("GET /enumerations/issue_priorities.json",
       HttpReply::json(R"({"issue_priorities":[{"id":2,"name":"Normal","is_default":true}]})"));
  s.on("GET /enumerations/time_entry_activities.json",
       HttpReply::json(R"({"time_entry_activities":[{"id":9,"name":"Dev","is_default":false}]})"));
  s.on("GET /users.json", HttpReply::json(R"({"users":[{"id":1,"login":"admin","created_on":"x"}]})"));
  s.on("GET /projects.json",
       HttpReply::json(R"({"projects":[{"id":1,"name":"Demo","identifier":"demo","created_on":"x"}]})"));

  // These four lists keep only the id and name of each entry, so extras such as is_closed or
  // is_default must not appear.
  EXPECT_EQ(*h.call("get_trackers_velk"), json::parse(R"([{"id":1,"name":"Bug"}])"));
  EXPECT_EQ(*h.call("get_statuses_velk"), json::parse(R"([{"id":1,"name":"New"}])"));
  EXPECT_EQ(*h.call("get_priorities_velk"), json::parse(R"([{"id":2,"name":"Normal"}])"));
  EXPECT_EQ(*h.call("get_activities_velk"), json::parse(R"([{"id":9,"name":"Dev"}])"));
  // Fields the server left out come back as explicit nulls. Comparing parsed JSON keeps the check
  // independent of the key order in the literal.
  EXPECT_EQ(*h.call("get_users_velk"),
            json::parse(R"([{"id":1,"login":"admin","firstname":null,"lastname":null,"mail":null}])"));
  // last() is the most recent request, so this has to be checked before the next command is
  // called.
  EXPECT_EQ(last().query(), "limit=100&status=1");
  Result<json> projects = h.call("get_projects_velk");
  ASSERT_TRUE(projects.ok()) << projects.error();
  EXPECT_EQ((*projects)[0]["created_on"], "x");
  EXPECT_EQ(last().query(), "limit=100&include=trackers");

  // The first project is complete, but the second has no identifier and that fails the whole list.
  s.on("GET /projects.json",
       HttpReply::json(R"({"projects":[{"id":1,"name":"Demo","identifier":"demo"},{"id":2,"name":"X"}]})"));
  EXPECT_EQ(error_of(h.call("get_projects_velk")), "missing field `identifier`");
}

TEST_F(RedmineCommands, ProjectIdsStayInsideOnePathSegment) {
  s.on("GET /projects/demo.json",
       HttpReply::json(R"({"project":{"id":1,"name":"Demo","identifier":"demo"}})"));
  Result<json> r = h.call("get_project_details_velk", {{"projectId", "demo"}});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(last().query(), "include=trackers%2Cissue_categories");
  EXPECT_TRUE((*r)["trackers"].is_null());

  // The id must remain a single path segment, so slash, question mark and hash are escaped. A
  // space becomes %20 here and not the plus sign used in queries, and the dots of ".." are escaped
  // although those in ".json" are not. An empty id is sent as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"42", "/projects/42.json"},
      {"my-project_2", "/projects/my-project_2.json"},
      {"a/b?c#d", "/projects/a%2Fb%3Fc%23d.json"},
      {"", "/projects/.json"},
      {"..", "/projects/%2E%2E.json"},
      {"caf\xC3\xA9 x%", "/projects/caf%C3%A9%20x%25.json"},
  };
  // Apart from demo no project is scripted, so these calls are answered with 404. The result is
  // ignored because only the requested path matters.
  for (auto [id, path] : cases) {
    (void)h.call("get_project_details_velk", {{"projectId", id}});
    EXPECT_EQ(last().path(), path) << id;
  }
}

// A search can make two requests, a lookup of the issue by number and a text search, and each
// helper scripts the reply to one of them.
class RedmineSearch : public RedmineCommands {
 protected:
  void lookup(HttpReply r) { s.on("GET /issues.json", std::move(r)); }
  void fulltext(HttpReply r) {
    // The same reply serves the global and the project search, so it is copied here and moved only
    // in the second call.
    s.on("GET /search.json", r);
    s.on("GET /projects/demo/search.json", std::move(r));
  }
};

TEST_F(RedmineSearch, LooksUpTheNumberThenSearchesTheText) {
  lookup(HttpReply::json(std::string(R"({"issues":[)") + kIssue7 + "]}"));
  // Issue 7 was already found by number, so its text hit is dropped and the plain subject wins
  // over the decorated title; the second 8 goes the same way. Ids are cut to 32 bits: 4294967297
  // is 2^32 + 1 and becomes 1, and 2147483648 becomes -2147483648. A missing id gives 0, and the
  // text and fractional ids add no row. The project name falls back from project.name to
  // project_name and then to N/A, but an empty name is kept.
  fulltext(HttpReply::json(R"({"results":[
      {"id":7,"title":"Bug #7 (In Progress): Seven","type":"issue"},
      {"id":8,"title":"Bug #8: Eight","project":{"id":1,"name":"Web"}},
      {"id":8,"title":"again"},
      {"title":"no id","project":{"name":null},"project_name":"Ops"},
      {"id":"9","title":"text id"},
      {"id":4294967297,"title":"wraps","project":{"name":""}},
      {"id":2147483648,"title":"negative"},
      {"id":1.5,"title":"float id"}
  ],"total_count":8})"));
  Result<json> r = h.call("search_issues_velk", {{"query", "  7 \t"}});
  ASSERT_TRUE(r.ok()) << r.error();
  json expected = json::parse(R"([
      {"id":7,"title":"Seven","project":{"name":"Demo"},"status":{"id":2,"name":"In Progress"}},
      {"id":8,"title":"Bug #8: Eight","project":{"name":"Web"}},
      {"id":0,"title":"no id","project":{"name":"Ops"}},
      {"id":1,"title":"wraps","project":{"name":""}},
      {"id":-2147483648,"title":"negative","project":{"name":"N/A"}}
  ])");
  EXPECT_EQ(*r, expected);
  std::vector<HttpRequest> sent = requests();
  ASSERT_EQ(sent.size(), 2u);
  // The lookup goes first, with the blanks around the number removed. It asks for any status, so
  // closed issues are found too.
  EXPECT_EQ(sent[0].target, "/issues.json?issue_id=7&status_id=*");
  EXPECT_EQ(sent[1].target, "/search.json?q=7&limit=100&issues=1");
}

TEST_F(RedmineSearch, WhatCountsAsAnIssueNumber) {
  lookup(HttpReply::json(R"({"issues":[]})"));
  fulltext(HttpReply::json(R"({"results":[]})"));
  // A query counts as a number if the whole of it is a signed 32-bit integer. It is sent in its
  // plain form, so "+0042" becomes 42, and both ends of the range are still accepted.
  const std::pair<const char*, const char*> numbers[] = {
      {"+0042", "42"}, {"-5", "-5"}, {"2147483647", "2147483647"}, {"-2147483648", "-2147483648"}};
  for (auto [q, id] : numbers) {
    s.server().clear_requests();
    ASSERT_TRUE(h.call("search_issues_velk", {{"query", q}}).ok());
    ASSERT_EQ(requests().size(), 2u) << q;
    EXPECT_EQ(requests()[0].query(), std::string("issue_id=") + id + "&status_id=*") << q;
  }
  // These skip the lookup: 2147483648 is one past the range, and the others have trailing text, a
  // bare sign, an inner space or nothing left after trimming. Even an empty query still runs the
  // text search.
  for (const char* q : {"2147483648", "12abc", "+", "-", "4 2", "", "   ", "\xC2\xA0"}) {
    s.server().clear_requests();
    ASSERT_TRUE(h.call("search_issues_velk", {{"query", q}}).ok());
    ASSERT_EQ(requests().size(), 1u) << q;
    EXPECT_EQ(requests()[0].path(), "/search.json") << q;
  }
  // Unicode white space goes from both ends; the rest of the text stays.
  s.server().clear_requests();
  // The leading character is the ideographic space U+3000 and the trailing one a no-break space,
  // both outside ASCII. The space between the words survives as a plus sign.
  ASSERT_TRUE(h.call("search_issues_velk", {{"query", "\xE3\x80\x80 caf\xC3\xA9 bar\xC2\xA0\n"}}).ok());
  EXPECT_EQ(last().query(), "q=caf%C3%A9+bar&limit=100&issues=1");
}

TEST_F(RedmineSearch, ScopedToAProject) {
  lookup(HttpReply::json(R"({"issues":[{"id":3}]})"));
  fulltext(HttpReply::json(R"({"results":[]})"));
  Result<json> r = h.call("search_issues_velk", {{"query", "3"}, {"projectId", "demo"}});
  ASSERT_TRUE(r.ok()) << r.error();
  // The lookup is more lenient than get_issues_velk, which fails on an issue without a subject:
  // here the missing parts turn into nulls. The N/A name is not used for hits by number.
  EXPECT_EQ(*r, json::parse(R"([{"id":3,"title":null,"project":{"name":null},"status":null}])"));
  EXPECT_EQ(requests()[0].query(), "issue_id=3&status_id=*&project_id=demo");
  EXPECT_EQ(requests()[1].target, "/projects/demo/search.json?q=3&limit=100&issues=1");

  s.server().clear_requests();
  (void)h.call("search_issues_velk", {{"query", "3"}, {"projectId", "a/b"}});
  // The same project id is escaped once as a query value and once as a path segment, so the slash
  // stays inside it in both places.
  EXPECT_EQ(requests()[0].query(), "issue_id=3&status_id=*&project_id=a%2Fb");
  EXPECT_EQ(requests()[1].path(), "/projects/a%2Fb/search.json");
  s.server().clear_requests();
  (void)h.call("search_issues_velk", {{"query", "x"}, {"projectId", ""}});
  // An empty projectId still counts as given, so the scoped path is used with an empty segment.
  // The text x is not a number, which makes the search the first request.
  EXPECT_EQ(requests()[0].path(), "/projects//search.json");
}

TEST_F(RedmineSearch, RefusedRepliesOnlyDropHits) {
  // Each of the two requests may be refused without failing the search. With the lookup answering
  // 404, the text hit for 5 is all that remains.
  lookup(HttpReply::empty(404));
  fulltext(HttpReply::json(R"({"results":[{"id":5,"title":"t"}]})"));
  EXPECT_EQ(*h.call("search_issues_velk", {{"query", "5"}}),
            json::parse(R"([{"id":5,"title":"t","project":{"name":"N/A"}}])"));

  lookup(HttpReply::json(std::string(R"({"issues":[)") + kIssue7 + "]}"));
  fulltext(HttpReply::json("oops", 500));
  Result<json> r = h.call("search_issues_velk", {{"query", "7"}});
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0]["id"], 7);

  // Text that is not JSON, and below it results that are not an array, count as no text hits, so
  // the issue found by number is still returned.
  fulltext(HttpReply::json("not json"));
  EXPECT_EQ(h.call("search_issues_velk", {{"query", "7"}})->size(), 1u);
  fulltext(HttpReply::json(R"({"results":{"id":1}})"));
  EXPECT_EQ(h.call("search_issues_velk", {{"query", "7"}})->size(), 1u);
  // Even with both requests refused the search succeeds, with an empty list. The caller cannot
  // tell this 401 from a search without matches.
  fulltext(HttpReply::empty(401));
  lookup(HttpReply::empty(401));
  EXPECT_EQ(*h.call("search_issues_velk", {{"query", "7"}}), json::array());
}

TEST_F(RedmineSearch, AConnectionFailureInEitherRequestFailsTheSearch) {
  HttpReply gone;
  // The server closes the connection instead of replying, so there is no status or body to judge.
  gone.hang_up = true;
  HttpReply found = HttpReply::json(std::string(R"({"issues":[)") + kIssue7 + "]}");
  lookup(found);
  fulltext(gone);
  // The lookup has already found issue 7, but that hit is discarded: a broken connection is an
  // error, unlike the refusals in the test above.
  Result<json> r = h.call("search_issues_velk", {{"query", "7"}});
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("connection"), std::string::npos) << r.error();

  // Now the lookup is the one that breaks, and the working text search does not make up for it.
  lookup(gone);
  fulltext(HttpReply::json(R"({"results":[]})"));
  EXPECT_FALSE(h.call("search_issues_velk", {{"query", "7"}}).ok());
}

}  // namespace
}  // namespace tabrivo::test
