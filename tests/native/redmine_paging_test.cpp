// The paged lists (time entries, projects, users) against a local server that
// pages the way Redmine does: `limit` capped at 100, `offset` into the list,
// `total_count` of the whole list in every reply.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "native/redmine_harness.h"
#include "redmine/client.h"
#include "support/http_server.h"

namespace tabrivo::test {
namespace {

// Splits at `&` and then at the first `=` of each pair, without percent-decoding. A name without
// `=` maps to "", and a repeated name keeps its last value. "limit=100&offset=200" gives {limit:
// "100", offset: "200"}.
std::map<std::string, std::string> query_map(const std::string& query) {
  std::map<std::string, std::string> out;
  std::size_t start = 0;
  while (start < query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string pair = query.substr(start, end - start);
    std::size_t eq = pair.find('=');
    out[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
    // After the last pair `end` is the query's size, so `start` passes it and the loop ends.
    start = end + 1;
  }
  return out;
}

// One list of `count` elements under `member`, made by `element(i)`; the server
// may claim a different `total_count`.
struct PagedList {
  std::string member;
  int count = 0;
  // Gets the index in the whole list, not in the page, so an element looks the same whichever page
  // carries it.
  std::function<std::string(int)> element;
  long long claimed_total = -1;  // -1: the real count
};

// Cuts one page out of the list. With 250 elements, limit=100 and offset=200, the loop runs from
// 200 to 249 and the page holds 50. An offset at or past the end gives an empty array, still with
// the total.
HttpReply page_of(const PagedList& list, const HttpRequest& req) {
  auto q = query_map(req.query());
  // No `limit` means 25 elements; a larger one than 100 is cut to 100, so a client can't get a
  // long list in one request.
  const int limit = std::min(100, q.contains("limit") ? std::atoi(q["limit"].c_str()) : 25);
  const int offset = q.contains("offset") ? std::atoi(q["offset"].c_str()) : 0;
  std::string body = "{\"" + list.member + "\":[";
  for (int i = offset; i < std::min(list.count, offset + limit); ++i) {
    if (i > offset) body += ',';
    body += list.element(i);
  }
  // Zero is a claim of its own; a negative value falls back to the real count.
  const long long total = list.claimed_total >= 0 ? list.claimed_total : list.count;
  body += "],\"total_count\":" + std::to_string(total) + ",\"offset\":" + std::to_string(offset) +
          ",\"limit\":" + std::to_string(limit) + "}";
  return HttpReply::json(body);
}

// Ids start at 1000, so the entry at index i can be checked as 1000 + i, which shows gaps, repeats
// and a wrong order.
std::string time_entry(int i) {
  return R"({"id":)" + std::to_string(1000 + i) +
         R"(,"project":{"id":1,"name":"Demo"},"user":{"id":5,"name":"Ana"},)"
         R"("activity":{"id":9,"name":"Development"},"hours":0.25,"spent_on":"2026-12-14"})";
}

// The id counts from 1 but name and identifier from 0: index 129 gives id 130 and identifier
// "p129".
std::string project(int i) {
  return R"({"id":)" + std::to_string(i + 1) + R"(,"name":"P)" + std::to_string(i) + R"(","identifier":"p)" +
         std::to_string(i) + R"("})";
}

std::string user(int i) {
  return R"({"id":)" + std::to_string(i + 1) + R"(,"login":"u)" + std::to_string(i) + "\"}";
}

class RedminePaging : public ::testing::Test {
 protected:
  // The handler takes over the list, and `setup` then points the client at the server. Setting up
  // sends no request, which the exact request counts in these tests rely on.
  void serve(PagedList list) {
    server.set_handler([list = std::move(list)](const HttpRequest& req) { return page_of(list, req); });
    h.setup(server.url(), "key");
  }
  std::vector<std::string> queries() {
    std::vector<std::string> out;
    for (const HttpRequest& r : server.requests()) out.push_back(r.query());
    return out;
  }

  // Declared before the harness, so it is destroyed after it and outlives the client that talks to
  // it. It answers 404 until a test installs its own handler.
  HttpServer server{[](const HttpRequest&) { return HttpReply::empty(404); }};
  RedmineHarness h;
};

TEST_F(RedminePaging, EveryTimeEntryInTheServersOrder) {
  // 250 entries need pages of 100, 100 and 50, hence the three queries expected below.
  serve({"time_entries", 250, time_entry});
  Result<json> r =
      h.call("get_time_entries_velk", {{"from", "2026-12-13"}, {"to", "2026-12-19"}, {"userId", "me"}});
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->size(), 250u);
  for (int i = 0; i < 250; ++i) ASSERT_EQ((*r)[i]["id"], 1000 + i) << i;
  // The first request is the one a single page always was; the next ones add the offset.
  EXPECT_EQ(queries(), (std::vector<std::string>{
                           "from=2026-12-13&to=2026-12-19&user_id=me&limit=100",
                           "from=2026-12-13&to=2026-12-19&user_id=me&limit=100&offset=100",
                           "from=2026-12-13&to=2026-12-19&user_id=me&limit=100&offset=200",
                       }));
}

TEST_F(RedminePaging, EveryProjectAndUser) {
  serve({"projects", 130, project});
  Result<json> projects = h.call("get_projects_velk");
  ASSERT_TRUE(projects.ok()) << projects.error();
  ASSERT_EQ(projects->size(), 130u);
  for (int i = 0; i < 130; ++i)
    ASSERT_EQ((*projects)[i]["identifier"], std::string("p").append(std::to_string(i)));
  EXPECT_EQ(queries(), (std::vector<std::string>{"limit=100&include=trackers",
                                                 "limit=100&include=trackers&offset=100"}));

  // Forgets the project requests, so the count at the end covers the users alone: 201 are read as
  // 100 + 100 + 1.
  server.clear_requests();
  serve({"users", 201, user});
  Result<json> users = h.call("get_users_velk");
  ASSERT_TRUE(users.ok()) << users.error();
  ASSERT_EQ(users->size(), 201u);
  EXPECT_EQ((*users)[200]["login"], "u200");
  EXPECT_EQ(queries().size(), 3u);
}

TEST_F(RedminePaging, OnePageWhenItHoldsEverything) {
  // 100 is the edge: the page is full, but its total says nothing is left, so no second request
  // may follow.
  const int counts[] = {0, 1, 100};
  for (int count : counts) {
    server.clear_requests();
    serve({"projects", count, project});
    Result<json> r = h.call("get_projects_velk");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->size(), static_cast<std::size_t>(count));
    EXPECT_EQ(queries().size(), 1u) << count;
  }
}

TEST_F(RedminePaging, ListEndingEarlyStopsAtTheShortPage) {
  // The server claims more than it has (entries removed while paging).
  serve({"time_entries", 150, time_entry, 400});
  // Offset 0 brings 100 entries and offset 100 the last 50. That short page ends the reading,
  // although the claimed total of 400 would ask for two more.
  Result<json> r = h.call("get_time_entries_velk", {{"from", ""}, {"to", ""}, {"userId", ""}});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->size(), 150u);
  EXPECT_EQ(queries().size(), 2u);
}

TEST_F(RedminePaging, TooLongAListIsRefusedWithoutReadingIt) {
  // One entry above the bound of 10000. The total in the first page is enough to refuse, so a
  // single request is made.
  serve({"time_entries", 100 * 100 + 1, time_entry});
  EXPECT_EQ(error_of(h.call("get_time_entries_velk", {{"from", ""}, {"to", ""}, {"userId", ""}})),
            "list too long: the server has 10001 entries, at most 10000 are read");
  EXPECT_EQ(queries().size(), 1u);

  // Exactly at the bound: every page is read.
  server.clear_requests();
  // 10000 elements make exactly 100 full pages.
  serve({"projects", 100 * 100, project});
  Result<json> r = h.call("get_projects_velk");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->size(), 10000u);
  EXPECT_EQ(queries().size(), 100u);
}

TEST_F(RedminePaging, AFailedLaterPageFailsTheList) {
  PagedList list{"projects", 250, project};
  // The first two pages succeed and the third answers 500. The call must then fail as a whole and
  // not return the 200 projects already read.
  server.set_handler([list](const HttpRequest& req) {
    return req.query().find("offset=200") != std::string::npos ? HttpReply::empty(500) : page_of(list, req);
  });
  h.setup(server.url(), "key");
  EXPECT_EQ(error_of(h.call("get_projects_velk")), "ERR_SERVER");

  // Now the second page arrives with status 200, but its element lacks `name`. The client stays
  // set up, as the server's address has not changed.
  server.set_handler([list](const HttpRequest& req) {
    if (req.query().find("offset=100") == std::string::npos) return page_of(list, req);
    return HttpReply::json(R"({"projects":[{"id":1}],"total_count":250})");
  });
  EXPECT_EQ(error_of(h.call("get_projects_velk")), "missing field `name`");
}

}  // namespace
}  // namespace tabrivo::test
