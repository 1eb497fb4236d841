#pragma once
// The connection to one Redmine server: its address, the API key and one HTTP
// client. Every request operation sends, checks and reads; the caller holds the
// Redmine lock over it.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "redmine/http_client.h"
#include "redmine/records.h"

namespace tabrivo {

using json = nlohmann::json;

// One page of the issue list: the issues and the server's count of all matches.
struct IssuePage {
  std::vector<Issue> issues;
  std::int64_t total_count = 0;

  // Reads the reply of "/issues.json": `issues` as a list, `total_count` when it
  // is a 64-bit signed integer, else the number of issues read.
  static Result<IssuePage> from_reply(json&& reply);
  static json to_json(IssuePage&& page);
};

// One element of the search reply.
struct SearchHit {
  json id;
  json title;
  json project_name;
  std::optional<json> status;  // hits found by issue number only

  static json list_to_json(std::vector<SearchHit>&& hits);
};

// Filters of the issue list; absent means not sent (or the default).
struct IssueQuery {
  std::optional<std::string> project_id;
  std::optional<std::string> status_id;
  std::optional<std::string> parent_id;
  std::optional<std::int32_t> limit;
  std::optional<std::int32_t> offset;
};

// Query pairs in the order they are sent.
using QueryPairs = std::vector<std::pair<std::string_view, std::string>>;

// application/x-www-form-urlencoded: letters, digits and "*-._" stay, a space
// becomes "+", every other byte "%XX".
std::string form_urlencode(const QueryPairs& pairs);

// One path segment: everything but letters, digits and "-._~" is "%XX"-encoded,
// and a segment of dots alone is encoded whole so it never climbs a level.
std::string encode_path_segment(std::string_view segment);

// The page size of the paged lists, and how many pages one list reads at most.
inline constexpr std::int64_t kListPageSize = 100;
inline constexpr std::int64_t kMaxListPages = 100;

class RedmineClient {
 public:
  // Checks the key as a header value and builds the HTTP client; sends nothing.
  static Result<RedmineClient> create(std::string url, std::string api_key);

  const std::string& url() const { return url_; }
  // Whether both clients were built from the same address and key.
  bool same_connection(const RedmineClient& other) const {
    return url_ == other.url_ && api_key_ == other.api_key_;
  }

  // The response check: a status outside 200-299 becomes its error code; a body
  // becomes JSON (empty: an empty object).
  static Result<json> handle_response(HttpResponse&& response);
  // The check of the two creating commands: "Redmine Error: " with the body for a
  // status outside 200-299; the body's bytes parsed as JSON otherwise.
  static Result<json> check_created(HttpResponse&& response);

  Result<User> get_current_user();
  Result<std::vector<Project>> get_projects();
  Result<Project> get_project_details(std::string_view project_id);
  Result<Project> create_project(const json& project_data);
  Result<std::vector<User>> get_users();
  Result<std::vector<NameId>> get_trackers();
  Result<std::vector<NameId>> get_statuses();
  Result<std::vector<NameId>> get_priorities();
  Result<std::vector<NameId>> get_activities();

  Result<IssuePage> get_issues(const IssueQuery& query);
  Result<Issue> get_issue_details(std::int32_t issue_id);
  Result<std::vector<SearchHit>> search_issues(std::string_view query,
                                               const std::optional<std::string>& project_id);
  Result<Issue> create_issue(const json& issue_data);
  Status update_issue(std::int32_t issue_id, const json& issue_data);
  Status delete_issue(std::int32_t issue_id);

  Result<std::vector<TimeEntry>> get_time_entries(const std::string& from, const std::string& to,
                                                  const std::string& user_id);
  Result<TimeEntry> log_time(const json& time_entry);
  Status update_time_entry(std::int32_t time_entry_id, const json& time_entry);

  // Whether `url` lies on this client's server: the same scheme, host and port as
  // the base address, a path within its base path, and no user information. Only
  // such addresses may receive the API key.
  bool serves(std::string_view url) const;

  // A file of the server by its absolute address (an attachment's `content_url`).
  // An address that the server does not serve is refused before any connection;
  // a body over `max_bytes` fails. A status outside 200-299 becomes its error code.
  Result<HttpResponse> fetch_file(std::string_view url, std::size_t max_bytes);

  // The raw exchange under the operations above: the base address without its
  // trailing "/" followed by `path` and the query; `body` wrapped in `member`.
  Result<HttpResponse> send(HttpMethod method, std::string_view path, const QueryPairs& query = {},
                            const char* member = nullptr, const json* body = nullptr,
                            BodyRead read = BodyRead::SuccessOnly);

  HttpClient& http() { return client_; }

 private:
  RedmineClient(std::string url, std::string api_key, HttpClient client)
      : url_(std::move(url)), api_key_(std::move(api_key)), client_(std::move(client)) {}

  Result<json> get_checked(std::string_view path, const QueryPairs& query = {});
  // A list read page after page: `query` as the first request, then the same
  // with an `offset` while the reply's `total_count` says more exist.
  template <class T>
  Result<std::vector<T>> get_all_pages(std::string_view path, QueryPairs query, const char* member);
  Result<Issue> fetch_issue(std::int32_t issue_id);

  std::string url_;
  std::string api_key_;
  HttpClient client_;
};

}  // namespace tabrivo
