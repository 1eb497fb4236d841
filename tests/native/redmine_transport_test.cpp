// The Redmine client against a scripted local server: headers, URLs, status
// codes, charsets, redirects, time-outs, proxies and connection reuse.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <tuple>

#include "native/redmine_harness.h"
#include "redmine/client.h"
#include "support/http_server.h"
#include "support/shell_support.h"

namespace tabrivo::test {
namespace {

using namespace std::chrono_literals;

// Has an escaped letter, a null `mail`, an extra `admin` and no `lastname`, so one reply covers
// how each of these is passed on.
const char* kUser = R"({"user":{"id":5,"login":"jose","firstname":"Jos\u00e9","mail":null,"admin":true}})";

TEST(RedmineTransport, SendsTheDefaultHeadersAndNothingElse) {
  HttpServer server([](const HttpRequest&) { return HttpReply::json(kUser); });
  RedmineHarness h;
  // A tab and bytes above 0x7F are allowed in a header value and must arrive byte for byte.
  h.setup(server.url(), "k3y\twith tab \xC3\xA9");
  Result<json> r = h.call("get_current_user_velk");
  ASSERT_TRUE(r.ok()) << r.error();
  // The missing `lastname` comes back as null, and `admin`, which is not among the reply's fields,
  // is dropped.
  EXPECT_EQ(*r, json::parse(R"({"id":5,"login":"jose","firstname":"José","lastname":null,"mail":null})"));

  HttpRequest req = server.last_request();
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.target, "/users/current.json");
  EXPECT_EQ(req.header("x-redmine-api-key"), "k3y\twith tab \xC3\xA9");
  // The count guards against a second Content-Type beside the expected one; reading the value
  // alone would not show it.
  EXPECT_EQ(req.header_count("content-type"), 1);
  EXPECT_EQ(req.header("content-type"), "application/json");
  EXPECT_EQ(req.header("accept"), "*/*");
  // HTTP libraries often add headers like these on their own, so their absence has to be checked
  // by name.
  for (const char* absent : {"user-agent", "accept-encoding", "cookie", "expect", "te"}) {
    EXPECT_EQ(req.header_count(absent), 0) << absent;
  }
}

// Pins which bytes a key may hold: a tab, printable characters and bytes from 0x80 up pass, while
// other control characters and 0x7F are refused. An empty key is accepted.
TEST(RedmineTransport, ChecksTheApiKeyAsAHeaderValue) {
  HttpServer server([](const HttpRequest&) { return HttpReply::json(kUser); });
  RedmineHarness h;
  struct Case {
    std::string key;
    bool ok;
  };
  // The case with a zero byte gives its length, 3, because a plain literal would end at that byte
  // and test just "a".
  const Case cases[] = {{"", true},
                        {"\t", true},
                        {"cl\xC3\xA9", true},
                        {"a\nb", false},
                        {"a\rb", false},
                        {"a\x7f", false},
                        {std::string("a\0b", 3), false},
                        {"\x1f", false},
                        {"~ !\"#\xff", true}};
  for (const Case& c : cases) {
    // Builds the client directly, so the check is seen at creation and no request is needed.
    Result<RedmineClient> built = RedmineClient::create("http://x", c.key);
    // The last key is not valid UTF-8, on which a strict dump would throw; the replacing handler
    // keeps the failure message printable.
    EXPECT_EQ(built.ok(), c.ok) << json(c.key).dump(-1, ' ', true, json::error_handler_t::replace);
    if (!c.ok) {
      EXPECT_EQ(built.error(), "failed to parse header value");
    }
  }
  // An empty key still travels, as an empty header.
  h.setup(server.url(), "");
  // Here the whole way through the command is taken, to see the header on the wire.
  ASSERT_TRUE(h.call("get_current_user_velk").ok());
  EXPECT_EQ(server.last_request().header_count("x-redmine-api-key"), 1);
  EXPECT_EQ(server.last_request().header("x-redmine-api-key"), "");
}

// Trailing slashes of the configured address are cut, however many there are, and the path is then
// appended. "/redmine///" becomes "/redmine/trackers.json", and a bare address gives
// "/trackers.json".
TEST(RedmineTransport, JoinsTheServerAddressAndThePath) {
  HttpServer server([](const HttpRequest&) { return HttpReply::json(R"({"trackers":[]})"); });
  RedmineHarness h;
  const std::pair<std::string, std::string> cases[] = {
      {"", "/trackers.json"},
      {"/", "/trackers.json"},
      {"///", "/trackers.json"},
      {"/redmine/", "/redmine/trackers.json"},
      {"/redmine///", "/redmine/trackers.json"},
      {"/a/b", "/a/b/trackers.json"},
  };
  for (const auto& [suffix, path] : cases) {
    // Each round replaces the configured address in the same AppState, so the next command must
    // use the new one.
    h.setup(server.url() + suffix, "k");
    Result<json> r = h.call("get_trackers_velk");
    ASSERT_TRUE(r.ok()) << suffix << ": " << r.error();
    EXPECT_EQ(server.last_request().target, path) << suffix;
  }
}

TEST(RedmineTransport, RefusesAddressesThatAreNoAbsoluteUrlWithAHost) {
  RedmineHarness h;
  // In turn: nothing at all, no scheme, a scheme other than HTTP, a scheme without a host, and
  // plain words.
  for (const char* url : {"", "redmine.example.com", "ftp://127.0.0.1:1", "http://", "not a url"}) {
    h.setup(url, "k");  // accepted: nothing is checked before a request
    Result<json> r = h.call("get_current_user_velk");
    ASSERT_FALSE(r.ok()) << url;
    // This text would mean that `setup_redmine` stored no client. Another error shows that the
    // request itself was tried and refused.
    EXPECT_NE(r.error(), "Redmine client not configured") << url;
  }
}

TEST(RedmineTransport, ReportsConnectionFailuresInTheClientsWords) {
  RedmineHarness h;
  int port;
  {
    // Lives just for this block. Once it is destroyed nothing listens on its port, so the later
    // connection fails at once instead of timing out.
    HttpServer gone([](const HttpRequest&) { return HttpReply::empty(200); });
    port = gone.port();
  }
  h.setup("http://127.0.0.1:" + std::to_string(port), "secret-key-1234");
  Result<json> r = h.call("get_projects_velk");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("connection"), std::string::npos) << r.error();
  // The error text is shown to the user, so the key must not appear in it.
  EXPECT_EQ(r.error().find("secret-key-1234"), std::string::npos) << r.error();
}

// The status alone decides a failed check; the body is not read.
TEST(RedmineTransport, TurnsStatusesIntoErrorCodes) {
  // The handler reads this by reference, so the loop can change the next answer without installing
  // a new handler. It is changed between calls, not while one is waiting.
  int status = 200;
  HttpServer server([&](const HttpRequest&) {
    HttpReply r = HttpReply::json(R"({"errors":["nope"]})", status);
    return r;
  });
  RedmineHarness h;
  h.setup(server.url(), "k");
  // 401, 403, 404 and 422 have names of their own, 500 to 599 share ERR_SERVER, and other failures
  // carry their number. 599 and 600 mark the upper edge of the server range. The 302 here has no
  // Location set, so it is reported as a status and not followed.
  const std::pair<int, const char*> cases[] = {
      {401, "ERR_AUTH"},     {403, "ERR_FORBIDDEN"}, {404, "ERR_NOT_FOUND"}, {422, "ERR_VALIDATION"},
      {500, "ERR_SERVER"},   {503, "ERR_SERVER"},    {599, "ERR_SERVER"},    {400, "ERR_HTTP_400"},
      {409, "ERR_HTTP_409"}, {600, "ERR_HTTP_600"},  {302, "ERR_HTTP_302"},  {405, "ERR_HTTP_405"},
  };
  for (auto [s, code] : cases) {
    status = s;
    EXPECT_EQ(error_of(h.call("get_statuses_velk")), code) << s;
  }
}

TEST(RedmineTransport, AnErrorStatusWhoseBodyNeverComesStillGivesItsCode) {
  HttpServer server([](const HttpRequest&) {
    // The status comes at once but the body trickles in. A client that read the body before
    // judging the status would keep the caller waiting.
    HttpReply r = HttpReply::json(std::string(100, ' '), 500);
    r.trickle = 1000ms;
    return r;
  });
  RedmineHarness h;
  h.setup(server.url(), "k");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(error_of(h.call("get_statuses_velk")), "ERR_SERVER");
  // The bound is far below the harness's 40 s limit, so a reply that waited for the body shows up
  // here as too late.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(RedmineTransport, ReadsEmptyBodiesAsAnEmptyObject) {
  // The handler copies this variable for each request, so assigning to it between calls scripts
  // the next answer.
  HttpReply reply;
  HttpServer server([&](const HttpRequest&) { return reply; });
  RedmineHarness h;
  h.setup(server.url(), "k");
  // A 200 without a body must be treated like a 204, which has none by definition.
  for (int status : {200, 204}) {
    reply = HttpReply::empty(status);
    // Commands that change something reply with null on success, so an empty body is enough for
    // them.
    EXPECT_TRUE(h.call("update_issue_velk", {{"issueId", 1}, {"issueData", {{"subject", "x"}}}})->is_null());
    EXPECT_TRUE(h.call("delete_issue_velk", {{"issueId", 1}})->is_null());
    EXPECT_TRUE(
        h.call("update_time_entry_velk", {{"timeEntryId", 1}, {"timeEntry", json::object()}})->is_null());
    // An empty object has no list member.
    EXPECT_EQ(error_of(h.call("get_trackers_velk")), "invalid type: null, expected a sequence") << status;
    EXPECT_EQ(error_of(h.call("get_activities_velk")), "invalid type: null, expected a sequence") << status;
  }
  // The member is there but has the wrong type; the error names the type found, a map, where the
  // empty object above gave null.
  reply = HttpReply::json(R"({"trackers":{"id":1}})");
  EXPECT_EQ(error_of(h.call("get_trackers_velk")), "invalid type: map, expected a sequence");
}

// An update ignores what the body says, yet the body must still parse. Using that command shows
// that the reading is checked apart from the later use of the fields.
TEST(RedmineTransport, ABodyThatIsNoJsonFailsWithTheReadersText) {
  HttpReply reply;
  HttpServer server([&](const HttpRequest&) { return reply; });
  RedmineHarness h;
  h.setup(server.url(), "k");
  // Three spaces are a parse error, unlike a body of no bytes at all. The others are markup, text
  // after a complete value, and an object that is cut off.
  for (const char* body : {"   ", "<html>", "{} x", "{\"trackers\":[]"}) {
    reply = HttpReply::json(body);
    Result<json> r = h.call("update_issue_velk", {{"issueId", 1}, {"issueData", json::object()}});
    ASSERT_FALSE(r.ok()) << body;
    EXPECT_NE(r.error().find("parse error"), std::string::npos) << r.error();
  }
  // White space around the value is fine.
  reply = HttpReply::json("\r\n {\"trackers\":[{\"id\":1,\"name\":\"Bug\",\"default_status\":{}}]} \n");
  // The outer white space is accepted, and `default_status` is left out of the tracker that comes
  // back.
  EXPECT_EQ(*h.call("get_trackers_velk"), json::parse(R"([{"id":1,"name":"Bug"}])"));
}

TEST(RedmineTransport, DecodesBodiesByTheirDeclaredCharset) {
  HttpReply reply;
  HttpServer server([&](const HttpRequest&) { return reply; });
  RedmineHarness h;
  h.setup(server.url(), "k");
  // The same expected value serves the first two encodings; the letter must come out alike in
  // both.
  const json jose = json::parse(R"({"id":5,"login":"jose","firstname":"José","lastname":null,"mail":null})");

  // The byte E9 is the accented letter in ISO-8859-1 but incomplete in UTF-8. It sits in an
  // ordinary literal between two raw ones, since raw strings do not process escapes.
  reply = HttpReply::json(R"({"user":{"id":5,"login":"jose","firstname":"Jos)"
                          "\xE9"
                          R"("}})");
  // Declares the charset that fits the byte; the decoding has to follow this header.
  reply.headers = {{"Content-Type", "application/json; charset=ISO-8859-1"}};
  EXPECT_EQ(*h.call("get_current_user_velk"), jose);

  // FF FE is the byte-order mark of little-endian UTF-16. Each following character is its Latin-1
  // byte and then a zero byte, so E9 becomes E9 00, which is U+00E9.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string(R"({"user":{"id":5,"login":"jose","firstname":"Jos)"
                            "\xE9"
                            R"("}})")) {
    utf16 += c;
    // Appended as a single char, because appending the literal "\0" would add nothing.
    utf16 += '\0';
  }
  reply = HttpReply::json(utf16);  // declared UTF-8: the byte-order mark wins
  EXPECT_EQ(*h.call("get_current_user_velk"), jose);

  reply = HttpReply::json(R"({"user":{"id":5,"login":"jose","firstname":"Jos)"
                          "\xE9"
                          R"("}})");
  Result<json> r = h.call("get_current_user_velk");  // UTF-8 with a bad byte: U+FFFD
  ASSERT_TRUE(r.ok()) << r.error();
  // EF BF BD is U+FFFD in UTF-8: the bad byte is replaced and the rest of the reply stays usable.
  EXPECT_EQ((*r)["firstname"], "Jos\xEF\xBF\xBD");
}

TEST(RedmineTransport, FollowsAtMostTenRedirects) {
  // The number of redirects the server gives before it answers with the user.
  int chain = 0;
  HttpServer server([&](const HttpRequest& req) {
    // The path starts with the step, as in "/3/users/current.json". `stoi` reads the 3 and stops
    // at the slash.
    int n = std::stoi(req.path().substr(1));
    if (n < chain) {
      HttpReply r = HttpReply::empty(302);
      std::string location = "/";
      location += std::to_string(n + 1);
      // The Location is relative, so the client has to resolve it against the address it has just
      // asked.
      location += "/users/current.json";
      r.headers = {{"Location", location}};
      return r;
    }
    return HttpReply::json(kUser);
  });
  RedmineHarness h;
  h.setup(server.url() + "/0", "k");
  // The steps run from /0 to /10: ten redirects and an eleventh request that gets the user.
  chain = 10;
  Result<json> ok = h.call("get_current_user_velk");
  EXPECT_TRUE(ok.ok()) << ok.error();
  // The redirects stay on one origin, so the key is still sent with the last request.
  EXPECT_EQ(server.last_request().header("x-redmine-api-key"), "k");
  // One redirect more than allowed: the eleventh is not followed, and the call fails with an error
  // about redirects.
  chain = 11;
  Result<json> r = h.call("get_current_user_velk");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("redirect"), std::string::npos) << r.error();

  // A loop ends the same way.
  server.set_handler([](const HttpRequest&) {
    // Redirects to the same address without end. It needs a handler of its own, because the first
    // one expects a number at the start of the path.
    HttpReply r = HttpReply::empty(301);
    r.headers = {{"Location", "/users/current.json"}};
    return r;
  });
  r = h.call("get_current_user_velk");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("redirect"), std::string::npos) << r.error();
}

TEST(RedmineTransport, TheApiKeyNeverFollowsARedirectToAnotherOrigin) {
  HttpServer elsewhere([](const HttpRequest&) { return HttpReply::json(kUser); });
  // Sends the client to the other server in two ways: with a complete address, and with one that
  // starts at "//" and takes its scheme from the request. Both must be recognised as another
  // origin.
  HttpServer configured([&](const HttpRequest& req) {
    HttpReply r = HttpReply::empty(302);
    r.headers = {
        {"Location", req.path() == "/absolute/users/current.json"
                         ? elsewhere.url() + "/users/current.json"
                         : "//localhost:" + std::to_string(elsewhere.port()) + "/users/current.json"}};
    return r;
  });
  RedmineHarness h;
  // The base path picks the form of the Location: "/absolute" matches the handler's comparison and
  // "/relative" takes the other branch.
  for (const char* base : {"/absolute", "/relative"}) {
    // Each round must see exactly one request here, so those of the round before are dropped.
    elsewhere.clear_requests();
    h.setup(configured.url() + base, "s3cret");
    Result<json> r = h.call("get_current_user_velk");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(configured.last_request().header("x-redmine-api-key"), "s3cret") << base;
    ASSERT_EQ(elsewhere.requests().size(), 1u) << base;
    const HttpRequest followed = elsewhere.last_request();
    // The redirect is followed, but the key is left out. The Content-Type still travels, so just
    // the secret is held back.
    EXPECT_EQ(followed.header_count("x-redmine-api-key"), 0) << base;
    EXPECT_EQ(followed.header("content-type"), "application/json") << base;
  }
}

TEST(RedmineTransport, OriginsCompareSchemeHostAndPort) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"http://h/x", "http://H:80/y?z", true},           {"https://h/", "https://h:443/a", true},
      {"http://h:3100/", "http://h:3100/redmine", true}, {"http://h/", "https://h/", false},
      {"http://h:3100/", "http://h:3101/", false},       {"http://a/", "http://b/", false},
      {"http://127.0.0.1/", "http://localhost/", false}, {"http://h/", "not a url", false},
  };
  for (const auto& [a, b, same] : cases) EXPECT_EQ(same_origin(a, b), same) << a << " " << b;
}

TEST(RedmineTransport, AReplyBodyAboveTheCapIsRefused) {
  // One byte above the cap, the smallest body that must be refused.
  const std::string big(HttpClient::kMaxBodyBytes + 1, ' ');
  const std::string refusal = "reply too large: the body exceeds the limit of 67108864 bytes";
  // With an announced length the excess can be known before the body; without one it shows while
  // the bytes come in. Both ways must end in the same text.
  for (bool announced : {true, false}) {
    HttpServer server([&](const HttpRequest&) {
      HttpReply r = HttpReply::json(big);
      r.send_length = announced;
      return r;
    });
    RedmineHarness h;
    h.setup(server.url(), "k");
    EXPECT_EQ(error_of(h.call("get_current_user_velk")), refusal) << (announced ? "announced" : "streamed");
  }
  // A body at the cap is read as usual (and fails only as JSON here).
  HttpServer server([&](const HttpRequest&) {
    // The JSON text is 17 bytes long and the spaces fill it up to exactly the cap, 67108864 bytes.
    // White space after the value is allowed, so the call succeeds.
    return HttpReply::json(R"({"user":{"id":1}})" + std::string(HttpClient::kMaxBodyBytes - 17, ' '));
  });
  RedmineHarness h;
  h.setup(server.url(), "k");
  EXPECT_TRUE(h.call("get_current_user_velk").ok());
}

TEST(RedmineTransport, ABodyTrickledPastFifteenSecondsTimesOut) {
  HttpServer server([](const HttpRequest&) {
    HttpReply r = HttpReply::json(R"({"user":{"id":5,"login":"slow"}})" + std::string(40, ' '));
    r.trickle = 500ms;  // 30 s for the whole body
    return r;
  });
  RedmineHarness h;
  h.setup(server.url(), "k");
  // Taken before the call, so the time measured includes connecting and waiting for the status.
  auto start = std::chrono::steady_clock::now();
  Result<json> r = h.call("get_current_user_velk");
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("timeout"), std::string::npos) << r.error();
  // The limit covers the whole exchange: data that keeps arriving does not start it anew. The
  // lower bound leaves 100 ms for timer tolerance, and the upper one stays well below both the
  // full trickle and the harness's own 40 s limit.
  EXPECT_GE(took, 14900ms);
  EXPECT_LT(took, 17s);
}

TEST(RedmineTransport, KeepsOneConnectionAcrossCommands) {
  HttpServer server([](const HttpRequest& req) {
    if (req.path() == "/users/current.json") return HttpReply::json(kUser);
    if (req.path() == "/issues.json") return HttpReply::json(R"({"issues":[],"total_count":0})");
    // A reply without a body must leave the connection usable for the next command.
    if (req.path() == "/issues/1.json" && req.method == "PUT") return HttpReply::empty(204);
    // One body with the lists of several commands; each takes its own member, so the handler needs
    // no branch for them.
    return HttpReply::json(R"({"trackers":[],"issue_statuses":[],"issue_priorities":[],"projects":[]})");
  });
  RedmineHarness h;
  h.setup(server.url(), "k");
  ASSERT_TRUE(h.call("get_current_user_velk").ok());
  ASSERT_TRUE(h.call("get_projects_velk").ok());
  ASSERT_TRUE(h.call("get_trackers_velk").ok());
  ASSERT_TRUE(h.call("get_issues_velk", {{"projectId", "1"}}).ok());
  ASSERT_TRUE(
      h.call("update_issue_velk", {{"issueId", 1}, {"issueData", {{"notes", std::string(5000, 'n')}}}}).ok());
  ASSERT_TRUE(h.call("get_statuses_velk").ok());
  // Setting up the same account again keeps the client and its connection.
  h.setup(server.url(), "k");
  ASSERT_TRUE(h.call("get_priorities_velk").ok());
  // Seven commands so far and seven requests: neither the first nor the repeated set-up contacts
  // the server.
  EXPECT_EQ(server.requests().size(), 7u);
  // One connection for all seven, even after the update with a 5000-character note and its empty
  // reply.
  EXPECT_EQ(server.connections(), 1);

  // Another key is another client.
  h.setup(server.url(), "k2");
  ASSERT_TRUE(h.call("get_priorities_velk").ok());
  // The connection belongs to the client, so the new client opens its own and does not take over
  // the earlier one.
  EXPECT_EQ(server.connections(), 2);
  EXPECT_EQ(server.last_request().header("x-redmine-api-key"), "k2");
}

TEST(RedmineTransport, HonoursTheProxyVariables) {
  HttpServer proxy([](const HttpRequest&) { return HttpReply::json(kUser); });
  HttpServer direct([](const HttpRequest&) { return HttpReply::json(kUser); });
  const std::string target = direct.url() + "/users/current.json";

  // Each variable is tried alone, in both spellings, so that none of them works just because
  // another is set.
  for (const char* var : {"HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"}) {
    ScopedEnv env;
    for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                          "no_proxy", "NO_PROXY"}) {
      // Clears what the surrounding session may have set; a leftover proxy could be used instead,
      // and a leftover exemption would bypass the one under test.
      env.set(v, std::nullopt);
    }
    env.set(var, proxy.url());
    // Created after the variable is set, so the client meets the new environment from its start.
    RedmineHarness h;
    h.setup(direct.url(), "k");
    ASSERT_TRUE(h.call("get_current_user_velk").ok()) << var;
    // A proxy gets the complete address as the request target, while a server asked directly gets
    // just the path. This shows that the request really took the proxy's form.
    EXPECT_EQ(proxy.last_request().target, target) << var;
    EXPECT_EQ(proxy.last_request().header("x-redmine-api-key"), "k") << var;
    // Emptied, so that the check at the end of the round sees requests of the second harness
    // alone.
    proxy.clear_requests();

    env.set("NO_PROXY", "127.0.0.1");
    // A fresh harness, so neither settings nor connections of the first one can carry over. The
    // exempted host must now be reached directly although the proxy is still set.
    RedmineHarness h2;
    h2.setup(direct.url(), "k");
    ASSERT_TRUE(h2.call("get_current_user_velk").ok()) << var;
    EXPECT_TRUE(proxy.requests().empty()) << var;
  }
}

// Binds to port 0 on the loopback address, which lets the system choose a free port, then reads
// the choice back. The socket is closed before returning so that another process can bind the
// port.
int free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  (void)::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  // The port is stored in network byte order and has to be turned into the host's order before it
  // is printed in an address.
  return ntohs(addr.sin_port);
}

// A TLS peer run by `openssl s_server`: its self-signed certificate is not trusted, and
// the handshake shows what the client offered.
TEST(RedmineTransport, VerifiesCertificatesAndOffersHttp2OverTls) {
  const char* openssl = "/usr/bin/openssl";
  if (!std::filesystem::exists(openssl)) GTEST_SKIP() << "no openssl";
  TempDir dir;
  Child gen({openssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "k.pem", "-out", "c.pem",
             "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
            {}, dir.path());
  ASSERT_EQ(gen.wait(30s), 0) << gen.err();
  int port = free_port();
  // Runs in the temporary folder, where the key and certificate were written. It speaks both
  // protocols, so the client's offer can be seen, and `-naccept 1` lets it end after one
  // connection.
  Child server({openssl, "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert", "c.pem", "-key",
                "k.pem", "-www", "-alpn", "h2,http/1.1", "-naccept", "1"},
               {}, dir.path());
  // The server prints ACCEPT once it listens. Connecting earlier could be refused, and the test
  // would then see a different failure.
  ASSERT_TRUE(wait_until([&] { return server.out().find("ACCEPT") != std::string::npos; }, 10s))
      << server.err();

  RedmineHarness h;
  h.setup("https://127.0.0.1:" + std::to_string(port), "secret-key-1234");
  Result<json> r = h.call("get_current_user_velk");
  ASSERT_FALSE(r.ok());
  // "certificate" tells this failure from a refused connection, whose text also contains
  // "connection".
  EXPECT_NE(r.error().find("certificate"), std::string::npos) << r.error();
  EXPECT_NE(r.error().find("connection"), std::string::npos) << r.error();
  EXPECT_EQ(r.error().find("secret-key-1234"), std::string::npos);
  // Gives the server time to end after its single connection, so that its output is complete when
  // it is searched.
  server.wait(5s);
  // The order counts: HTTP/2 is offered first, with HTTP/1.1 as the fallback.
  EXPECT_NE(server.out().find("ALPN protocols advertised by the client: h2, http/1.1"), std::string::npos)
      << server.out();
}

}  // namespace
}  // namespace tabrivo::test
