/*
 * Turns calls with plain arguments into HTTP requests to one Redmine server, and the JSON replies
 * into typed records. A request goes through send, which joins address, path and query and wraps
 * the body. The reply then passes handle_response, or check_created when a project or an issue is
 * created, and a helper lifts the named member out for the record type to read. Failures travel
 * upward as Result errors, and parse exceptions are caught where the parsing happens. Long lists
 * repeat the request page after page, and a file download first tests whether its address belongs
 * to the server.
 */
#include "redmine/client.h"

#include <curl/curl.h>

#include <limits>
#include <optional>
#include <set>

#include "base/json_describe.h"
#include "redmine/charset.h"

namespace tabrivo {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// The high four bits pick the first digit and the low four the second: 0xC3 gives 12 and 3, hence
// "%C3".
void append_percent(std::string& out, unsigned char b) {
  out += '%';
  out += kHex[b >> 4];
  out += kHex[b & 0xF];
}

// ASCII only and independent of the locale, so each byte of a multi-byte UTF-8 character counts as
// "other" and gets percent-encoded.
bool is_alnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string_view without_trailing_slashes(std::string_view url) {
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return url;
}

// The member `name` of an object, moved out; null when absent or not an object.
json take_member(json& value, const char* name) {
  // A missing member and an explicit null look the same to the caller. After the move the key
  // stays in the object with a null value, so a member can be taken only once.
  if (!value.is_object()) return nullptr;
  auto it = value.find(name);
  return it == value.end() ? json() : std::move(*it);
}

// A member of an object copied as it is; null when absent or not an object.
json copy_member(const json& value, const char* name) {
  // Since null is not an object either, calls can be nested: asking for the "name" of a missing
  // "project" gives null rather than an exception.
  if (!value.is_object()) return nullptr;
  auto it = value.find(name);
  return it == value.end() ? json() : *it;
}

// Unicode White_Space, as trimmed from search queries.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The code point that starts at `s[i]` and its length (a stray byte counts as
// one non-space character).
std::pair<char32_t, std::size_t> code_point_at(std::string_view s, std::size_t i) {
  unsigned char b = s[i];
  // The leading bits give the length. The bytes E3 80 80 start with 1110, so the length is 3; the
  // mask 0x7F >> 3 keeps the value 3, and two steps of six bits make it 0x3000, an ideographic
  // space. Length 0 marks a byte that cannot start a character. The caller must pass an index
  // below the size.
  std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) return {0xFFFD, 1};
  char32_t c = len == 1 ? b : b & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    unsigned char cont = s[i + k];
    if ((cont & 0xC0) != 0x80) return {0xFFFD, 1};
    c = (c << 6) | (cont & 0x3F);
  }
  return {c, len};
}

std::string_view trim_white_space(std::string_view s) {
  while (!s.empty()) {
    auto [c, len] = code_point_at(s, 0);
    if (!is_white_space(c)) break;
    s.remove_prefix(len);
  }
  // From the end, the start of the last character has to be found first: step back over at most
  // three continuation bytes, as a UTF-8 character has no more than four bytes.
  while (!s.empty()) {
    std::size_t start = s.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && s.size() - start < 4)
      --start;
    auto [c, len] = code_point_at(s, start);
    // The decoded character must reach exactly to the end. For "a" followed by a stray 0x80 the
    // step back lands on "a" with length 1, not 2, so trimming stops there.
    if (start + len != s.size() || !is_white_space(c)) break;
    s.remove_suffix(len);
  }
  return s;
}

// An optional sign and decimal digits only, within the 32-bit signed range.
std::optional<std::int32_t> parse_issue_number(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    // Stopping here keeps the 64-bit value from overflowing on long digit strings. 2147483648
    // itself must pass, because with a minus sign it is the smallest 32-bit number; without the
    // sign the range check below refuses it.
    if (v > std::int64_t{1} << 31) return std::nullopt;
  }
  if (negative) v = -v;
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(v);
}

bool is_success(long status) { return status >= 200 && status <= 299; }

// The JSON library reports bad input by throwing; this turns the exception into an error Result,
// so callers need no try block.
Result<json> parse_json_text(const std::string& text) {
  try {
    return json::parse(text);
  } catch (const json::exception& e) {
    return make_error(e.what());
  }
}

std::string issue_path(std::int32_t id) { return "/issues/" + std::to_string(id) + ".json"; }

}  // namespace

// Works byte by byte, so "a b&c" becomes "a+b%26c" and the pair status_id and "*" becomes
// "status_id=*". No pairs give an empty string, and a pair with an empty value still sends its
// name and "=".
std::string form_urlencode(const QueryPairs& pairs) {
  std::string out;
  auto encode = [&out](std::string_view s) {
    for (unsigned char c : s) {
      if (is_alnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
        out += static_cast<char>(c);
      } else if (c == ' ') {
        out += '+';
      } else {
        append_percent(out, c);
      }
    }
  };
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i > 0) out += '&';
    encode(pairs[i].first);
    out += '=';
    encode(pairs[i].second);
  }
  return out;
}

std::string encode_path_segment(std::string_view segment) {
  std::string out;
  // Dots are plain characters unless the segment has nothing else: "a.b" stays as it is, while
  // ".." becomes "%2E%2E". A slash is encoded too, so "a/b" becomes "a%2Fb" and remains one
  // segment.
  bool dots_only = !segment.empty() && segment.find_first_not_of('.') == std::string_view::npos;
  for (unsigned char c : segment) {
    if ((is_alnum(c) || c == '-' || c == '_' || c == '~' || c == '.') && !(dots_only && c == '.')) {
      out += static_cast<char>(c);
    } else {
      append_percent(out, c);
    }
  }
  return out;
}

// Empties the page it is given. The count may exceed the length of the list: the first 100 of 250
// matches give 100 elements and a total_count of 250.
json IssuePage::to_json(IssuePage&& page) {
  json out = json::object();
  out["issues"] = Issue::list_to_json(std::move(page.issues));
  out["total_count"] = page.total_count;
  return out;
}

Result<IssuePage> IssuePage::from_reply(json&& reply) {
  json count = take_member(reply, "total_count");
  Result<std::vector<Issue>> issues = Issue::list_from_json(take_member(reply, "issues"));
  if (!issues) return std::move(issues).take_error();
  IssuePage page;
  page.issues = std::move(*issues);
  // If the reply has no usable count, the number of issues read stands in: 25 issues without a
  // count give 25.
  page.total_count = json_i64(count).value_or(static_cast<std::int64_t>(page.issues.size()));
  return page;
}

json SearchHit::list_to_json(std::vector<SearchHit>&& hits) {
  json out = json::array();
  for (SearchHit& h : hits) {
    json o = json::object();
    o["id"] = std::move(h.id);
    o["title"] = std::move(h.title);
    o["project"] = json{{"name", std::move(h.project_name)}};
    // A hit from the text search has no status, and its key is then left out rather than written
    // as null. A status that was looked up but missing in the reply is written as null.
    if (h.status) o["status"] = std::move(*h.status);
    out.push_back(std::move(o));
  }
  return out;
}

Result<RedmineClient> RedmineClient::create(std::string url, std::string api_key) {
  // A line break in the key would end the header and begin another, so control characters are
  // refused, except the tab, which a header value may hold. Bytes from 128 up pass.
  for (unsigned char b : api_key) {
    if ((b < 32 && b != '\t') || b == 127) return make_error("failed to parse header value");
  }
  // libcurl drops a header whose value is blank unless it is written "name;".
  bool blank = api_key.find_first_not_of(" \t") == std::string::npos;
  // The key goes only to the configured server, never to where a redirect leads.
  Result<HttpClient> http =
      HttpClient::create({"content-type: application/json"},
                         {blank ? std::string("x-redmine-api-key;") : "x-redmine-api-key: " + api_key});
  if (!http) return std::move(http).take_error();
  // The address is stored unparsed, so an unusable one shows up only at the first request. The key
  // is already in the client's headers; the copy kept here serves same_connection.
  return RedmineClient(std::move(url), std::move(api_key), std::move(*http));
}

// The status is judged before the body, so an error status wins even when the body is broken or
// unreadable. Error replies need no body, which is why callers can request with
// BodyRead::SuccessOnly.
Result<json> RedmineClient::handle_response(HttpResponse&& r) {
  switch (r.status) {
    case 401:
      return make_error("ERR_AUTH");
    case 403:
      return make_error("ERR_FORBIDDEN");
    case 404:
      return make_error("ERR_NOT_FOUND");
    case 422:
      return make_error("ERR_VALIDATION");
    default:
      break;
  }
  if (r.status >= 500 && r.status <= 599) return make_error("ERR_SERVER");
  // What is left, such as 409 or a redirect status without a target, keeps its number:
  // "ERR_HTTP_409".
  if (!is_success(r.status)) return make_error("ERR_HTTP_" + std::to_string(r.status));
  if (r.body_error) return make_error(std::move(*r.body_error));
  std::string text = decode_body_text(r.body, r.content_type);
  // Replies to updates and deletions may carry no body, and an empty text would fail to parse; the
  // empty object lets them count as success.
  if (text.empty()) return json::object();
  return parse_json_text(text);
}

// Requests checked here are sent with BodyRead::Always, because the error message quotes the reply
// body. A body that could not be read in full is therefore reported first, even ahead of the
// status. Unlike in handle_response, an empty body on success is an error, as no JSON can be
// parsed from it.
Result<json> RedmineClient::check_created(HttpResponse&& r) {
  if (r.body_error) return make_error(std::move(*r.body_error));
  if (!is_success(r.status)) return make_error("Redmine Error: " + decode_body_text(r.body, r.content_type));
  // The bytes themselves must be JSON: no charset conversion, and a byte-order
  // mark (which the JSON reader would skip) is refused.
  if (r.body.starts_with("\xEF\xBB\xBF")) {
    return make_error("error decoding response body: unexpected byte-order mark at line 1, column 1");
  }
  try {
    return json::parse(r.body);
  } catch (const json::exception& e) {
    return make_error(std::string("error decoding response body: ") + e.what());
  }
}

Result<HttpResponse> RedmineClient::send(HttpMethod method, std::string_view path, const QueryPairs& query,
                                         const char* member, const json* body, BodyRead read) {
  std::string target(without_trailing_slashes(url_));
  target += path;
  if (!query.empty()) {
    target += '?';
    target += form_urlencode(query);
  }
  std::string text;
  // `member` alone decides whether a body is sent. A member without a body sends null under that
  // name, as in {"issue":null}.
  if (member != nullptr) {
    json wrapped = json::object();
    wrapped[member] = body != nullptr ? *body : json();
    // The replace handler turns invalid UTF-8 inside strings into U+FFFD; with the default handler
    // dump would throw, and nothing here catches it.
    text = wrapped.dump(-1, ' ', false, json::error_handler_t::replace);
  }
  return client_.send(method, target, member != nullptr ? &text : nullptr, read);
}

namespace {

// Holds the parts in comparable form: scheme and host in lower case, and the port as text even if
// the address names none. The query is not kept, as it plays no part in the comparison.
struct UrlParts {
  std::string scheme, host, port, path;
  bool has_user = false;
};

std::string url_part(CURLU* u, CURLUPart part, unsigned flags = 0) {
  char* out = nullptr;
  if (curl_url_get(u, part, &out, flags) != CURLUE_OK || out == nullptr) return {};
  std::string s(out);
  curl_free(out);
  return s;
}

std::string lower_ascii(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The parts that decide where a request goes, as libcurl itself reads the address
// (dot segments resolved, default port filled in); nullopt when it reads none.
std::optional<UrlParts> parse_url(std::string_view url) {
  CURLU* u = curl_url();
  if (u == nullptr) return std::nullopt;
  std::optional<UrlParts> parts;
  if (curl_url_set(u, CURLUPART_URL, std::string(url).c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    parts = UrlParts{
        lower_ascii(url_part(u, CURLUPART_SCHEME)),
        lower_ascii(url_part(u, CURLUPART_HOST)),
        url_part(u, CURLUPART_PORT, CURLU_DEFAULT_PORT),
        url_part(u, CURLUPART_PATH),
        !url_part(u, CURLUPART_USER).empty() || !url_part(u, CURLUPART_PASSWORD).empty(),
    };
  }
  curl_url_cleanup(u);
  if (parts && (parts->host.empty() || (parts->scheme != "http" && parts->scheme != "https"))) {
    return std::nullopt;
  }
  return parts;
}

}  // namespace

// If either address cannot be read, the answer is no. The base path is compared without its
// trailing slashes, so a base given with or without one behaves alike.
bool RedmineClient::serves(std::string_view url) const {
  std::optional<UrlParts> base = parse_url(url_);
  std::optional<UrlParts> target = parse_url(url);
  if (!base || !target || target->has_user) return false;
  if (base->scheme != target->scheme || base->host != target->host || base->port != target->port) {
    return false;
  }
  std::string_view root = without_trailing_slashes(base->path);
  std::string_view path = target->path;
  // The prefix must end at a segment boundary. With the base path "/redmine",
  // "/redmine/attachments/1" passes and "/redmine2/x" fails, because "2" follows the prefix. The
  // size test comes first so that the index stays inside the path.
  return path.starts_with(root) && (path.size() == root.size() || path[root.size()] == '/');
}

// A `max_bytes` of 0 does not lift the limit: the HTTP client then applies its general cap.
Result<HttpResponse> RedmineClient::fetch_file(std::string_view url, std::size_t max_bytes) {
  if (!serves(url))
    return make_error("refused: the address does not belong to the configured Redmine server");
  Result<HttpResponse> r =
      client_.send(HttpMethod::Get, std::string(url), nullptr, BodyRead::SuccessOnly, max_bytes);
  if (!r) return r;
  // handle_response yields an error for each status outside 200-299, so there is one to take here.
  if (!is_success(r->status)) return std::move(handle_response(std::move(*r))).take_error();
  // A download that broke off is an error; the part received so far is not handed out.
  if (r->body_error) return make_error(std::move(*r->body_error));
  return r;
}

// Merges transport failures and refused replies into one error. search_issues needs to tell them
// apart and so calls send and handle_response itself.
Result<json> RedmineClient::get_checked(std::string_view path, const QueryPairs& query) {
  Result<HttpResponse> r = send(HttpMethod::Get, path, query);
  if (!r) return std::move(r).take_error();
  return handle_response(std::move(*r));
}

namespace {

// A reply without `member` reaches from_json as null, so the record type decides whether that is
// an error.
template <class T>
Result<T> read_one(Result<json>&& reply, const char* member) {
  if (!reply) return std::move(reply).take_error();
  return T::from_json(take_member(*reply, member));
}

template <class T>
Result<std::vector<T>> read_list(Result<json>&& reply, const char* member) {
  if (!reply) return std::move(reply).take_error();
  return T::list_from_json(take_member(*reply, member));
}

// The reply's content is dropped, but it is still parsed: a success status with a non-empty body
// that is not JSON counts as a failure.
Status only_checked(Result<HttpResponse>&& r) {
  if (!r) return std::move(r).take_error();
  Result<json> checked = RedmineClient::handle_response(std::move(*r));
  if (!checked) return std::move(checked).take_error();
  return ok_status();
}

}  // namespace

Result<User> RedmineClient::get_current_user() {
  return read_one<User>(get_checked("/users/current.json"), "user");
}

// With a total of 250 and full pages, the first request brings 100 entries, offset 100 the next
// 100 and offset 200 the last 50. The total is taken from the first reply only. `query` is a copy
// because the offset is added to it; its names are string views and must outlive the call, as
// literals do.
template <class T>
Result<std::vector<T>> RedmineClient::get_all_pages(std::string_view path, QueryPairs query,
                                                    const char* member) {
  Result<json> first = get_checked(path, query);
  if (!first) return std::move(first).take_error();
  const std::optional<std::int64_t> total = json_i64(take_member(*first, "total_count"));
  Result<std::vector<T>> all = T::list_from_json(take_member(*first, member));
  // Without a total there is no way to know of more, so the first page is the whole answer. A
  // first list that failed to read is returned here too, as its error.
  if (!all || !total || *total <= static_cast<std::int64_t>(all->size())) return all;
  // A list over 100 pages of 100, that is 10000 entries, is refused outright, so a caller never
  // takes a cut list for a complete one.
  if (*total > kListPageSize * kMaxListPages) {
    return make_error("list too long: the server has " + std::to_string(*total) + " entries, at most " +
                      std::to_string(kListPageSize * kMaxListPages) + " are read");
  }
  // A short page means the list ended early (entries removed meanwhile).
  std::size_t last_page = all->size();
  // The offset is appended last so that the loop can rewrite it through query.back() without
  // searching.
  query.emplace_back("offset", "");
  for (std::int64_t page = 1; page < kMaxListPages && static_cast<std::int64_t>(all->size()) < *total &&
                              static_cast<std::int64_t>(last_page) >= kListPageSize;
       ++page) {
    // The offset is the number of entries already read. If a later page fails, the whole call
    // fails and the entries gathered so far are dropped.
    query.back().second = std::to_string(all->size());
    Result<std::vector<T>> next = read_list<T>(get_checked(path, query), member);
    if (!next) return std::move(next).take_error();
    last_page = next->size();
    all->insert(all->end(), std::make_move_iterator(next->begin()), std::make_move_iterator(next->end()));
  }
  return all;
}

Result<std::vector<Project>> RedmineClient::get_projects() {
  return get_all_pages<Project>(
      "/projects.json", {{"limit", std::to_string(kListPageSize)}, {"include", "trackers"}}, "projects");
}

Result<Project> RedmineClient::get_project_details(std::string_view project_id) {
  return read_one<Project>(get_checked("/projects/" + encode_path_segment(project_id) + ".json",
                                       {{"include", "trackers,issue_categories"}}),
                           "project");
}

// The body is read for error statuses as well, since check_created puts the server's answer into
// the message.
Result<Project> RedmineClient::create_project(const json& project_data) {
  Result<HttpResponse> r =
      send(HttpMethod::Post, "/projects.json", {}, "project", &project_data, BodyRead::Always);
  if (!r) return std::move(r).take_error();
  return read_one<Project>(check_created(std::move(*r)), "project");
}

Result<std::vector<User>> RedmineClient::get_users() {
  return get_all_pages<User>("/users.json", {{"limit", std::to_string(kListPageSize)}, {"status", "1"}},
                             "users");
}

// This list and the three after it come in one request, without paging.
Result<std::vector<NameId>> RedmineClient::get_trackers() {
  return read_list<NameId>(get_checked("/trackers.json"), "trackers");
}

Result<std::vector<NameId>> RedmineClient::get_statuses() {
  return read_list<NameId>(get_checked("/issue_statuses.json"), "issue_statuses");
}

Result<std::vector<NameId>> RedmineClient::get_priorities() {
  return read_list<NameId>(get_checked("/enumerations/issue_priorities.json"), "issue_priorities");
}

Result<std::vector<NameId>> RedmineClient::get_activities() {
  return read_list<NameId>(get_checked("/enumerations/time_entry_activities.json"), "time_entry_activities");
}

// Without a status filter "*" is sent, which asks Redmine for closed issues as well as open ones.
// Limit and offset are passed on as given, with no range check.
Result<IssuePage> RedmineClient::get_issues(const IssueQuery& q) {
  QueryPairs pairs = {
      {"status_id", q.status_id.value_or("*")},
      {"include", "children,parent"},
      {"limit", std::to_string(q.limit.value_or(100))},
      {"offset", std::to_string(q.offset.value_or(0))},
  };
  if (q.project_id) pairs.emplace_back("project_id", *q.project_id);
  // "none" is translated to Redmine's "!*" operator, which matches issues that have no parent; on
  // the wire it reads "%21*". Other values are sent unchanged.
  if (q.parent_id) pairs.emplace_back("parent_id", *q.parent_id == "none" ? "!*" : *q.parent_id);
  Result<json> reply = get_checked("/issues.json", pairs);
  if (!reply) return std::move(reply).take_error();
  return IssuePage::from_reply(std::move(*reply));
}

Result<Issue> RedmineClient::fetch_issue(std::int32_t issue_id) {
  return read_one<Issue>(
      get_checked(issue_path(issue_id), {{"include", "children,journals,watchers,parent,attachments"}}),
      "issue");
}

Result<Issue> RedmineClient::get_issue_details(std::int32_t issue_id) {
  Result<Issue> issue = fetch_issue(issue_id);
  if (!issue) return issue;
  // An issue without a project takes that of its nearest ancestor that has one.
  // A server whose parents form a loop would keep this climbing forever.
  std::set<std::int32_t> seen = {issue_id};
  // An issue that has its own project leaves `up` empty, so no further request is made. Otherwise,
  // if issue 5 and its parent 3 lack a project but 3's parent 1 has one, the loop fetches 3 and
  // then 1.
  std::optional<NameId> up = issue->project ? std::nullopt : issue->parent;
  // insert reports false for an id already visited, which ends the climb and returns the issue
  // without a project. The set starts with the issue itself, so an issue that is its own parent
  // stops at once.
  while (up && seen.insert(up->id).second) {
    Result<Issue> ancestor = fetch_issue(up->id);
    if (!ancestor) return std::move(ancestor).take_error();
    if (ancestor->project) {
      issue->project = std::move(ancestor->project);
      break;
    }
    up = std::move(ancestor->parent);
  }
  return issue;
}

// Runs up to two requests: a lookup by number if the text is one, then the text search. The lookup
// comes first so that its hits, which carry a status, lead the list and the text search's copies
// of them are dropped. If a request gets no reply, the call fails.
Result<std::vector<SearchHit>> RedmineClient::search_issues(std::string_view query,
                                                            const std::optional<std::string>& project_id) {
  std::string text(trim_white_space(query));
  std::vector<SearchHit> hits;

  if (std::optional<std::int32_t> number = parse_issue_number(text)) {
    QueryPairs pairs = {{"issue_id", std::to_string(*number)}, {"status_id", "*"}};
    if (project_id) pairs.emplace_back("project_id", *project_id);
    Result<HttpResponse> r = send(HttpMethod::Get, "/issues.json", pairs);
    if (!r) return std::move(r).take_error();
    Result<json> reply = handle_response(std::move(*r));
    // A refused or unreadable answer to the lookup is no failure; the text search still follows.
    if (reply) {
      json issues = take_member(*reply, "issues");
      if (issues.is_array()) {
        for (const json& issue : issues) {
          hits.push_back(SearchHit{copy_member(issue, "id"), copy_member(issue, "subject"),
                                   copy_member(copy_member(issue, "project"), "name"),
                                   copy_member(issue, "status")});
        }
      }
    }
  }

  // The search is limited to a project through its path, whereas the lookup above does it with a
  // query parameter.
  std::string path =
      project_id ? "/projects/" + encode_path_segment(*project_id) + "/search.json" : "/search.json";
  Result<HttpResponse> r = send(HttpMethod::Get, path, {{"q", text}, {"limit", "100"}, {"issues", "1"}});
  if (!r) return std::move(r).take_error();
  Result<json> reply = handle_response(std::move(*r));
  // If the text search is refused or unreadable, the hits of the number lookup are returned,
  // possibly none.
  if (!reply) return hits;
  json results = take_member(*reply, "results");
  if (!results.is_array()) return hits;
  for (json& result : results) {
    auto id = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(json_i64(copy_member(result, "id")).value_or(0)));
    // The comparison covers hits added earlier in this loop too, so a result repeated by the
    // server appears once. A hit whose id is not an integer matches nothing.
    bool duplicate = false;
    for (const SearchHit& h : hits) {
      std::optional<std::int64_t> other = json_i64(h.id);
      if (other && *other == id) {
        duplicate = true;
        break;
      }
    }
    if (duplicate) continue;
    // The name is looked for in the nested project first, then in a flat "project_name"; if
    // neither is a string, "N/A" is used.
    json name = copy_member(copy_member(result, "project"), "name");
    if (!name.is_string()) name = copy_member(result, "project_name");
    if (!name.is_string()) name = "N/A";
    hits.push_back(SearchHit{id, copy_member(result, "title"), std::move(name), std::nullopt});
  }
  return hits;
}

Result<Issue> RedmineClient::create_issue(const json& issue_data) {
  Result<HttpResponse> r = send(HttpMethod::Post, "/issues.json", {}, "issue", &issue_data, BodyRead::Always);
  if (!r) return std::move(r).take_error();
  return read_one<Issue>(check_created(std::move(*r)), "issue");
}

Status RedmineClient::update_issue(std::int32_t issue_id, const json& issue_data) {
  return only_checked(send(HttpMethod::Put, issue_path(issue_id), {}, "issue", &issue_data));
}

Status RedmineClient::delete_issue(std::int32_t issue_id) {
  return only_checked(send(HttpMethod::Delete, issue_path(issue_id)));
}

// The filters are sent even when empty, so an empty `from` goes out as "from=".
Result<std::vector<TimeEntry>> RedmineClient::get_time_entries(const std::string& from, const std::string& to,
                                                               const std::string& user_id) {
  return get_all_pages<TimeEntry>(
      "/time_entries.json",
      {{"from", from}, {"to", to}, {"user_id", user_id}, {"limit", std::to_string(kListPageSize)}},
      "time_entries");
}

// Unlike the creation of projects and issues, this uses handle_response: a refused entry gives a
// short code such as "ERR_VALIDATION", and the server's explanation is not read.
Result<TimeEntry> RedmineClient::log_time(const json& time_entry) {
  Result<HttpResponse> r = send(HttpMethod::Post, "/time_entries.json", {}, "time_entry", &time_entry);
  if (!r) return std::move(r).take_error();
  return read_one<TimeEntry>(handle_response(std::move(*r)), "time_entry");
}

Status RedmineClient::update_time_entry(std::int32_t time_entry_id, const json& time_entry) {
  return only_checked(send(HttpMethod::Put, "/time_entries/" + std::to_string(time_entry_id) + ".json", {},
                           "time_entry", &time_entry));
}

}  // namespace tabrivo
