#pragma once
// The sandbox Redmine of the integration tests: its address and keys from the
// environment (`source $(scripts/redmine-sandbox env-file)`), and a raw admin
// connection for setting up and cleaning up behind the commands' backs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "native/redmine_harness.h"
#include "redmine/client.h"

namespace tabrivo::test {

struct Sandbox {
  std::string url, admin_key, user_key, outsider_key;
  int demo_issue_count = 0;
  int parent_issue_id = 1, attachment_issue_id = 0, journal_issue_id = 1;
  std::string user_login;

  static std::optional<Sandbox> from_env() {
    auto get = [](const char* name) -> std::string {
      const char* v = std::getenv(name);
      return v != nullptr ? v : "";
    };
    Sandbox s;
    s.url = get("TABRIVO_REDMINE_URL");
    if (s.url.empty()) return std::nullopt;
    s.admin_key = get("TABRIVO_REDMINE_ADMIN_KEY");
    s.user_key = get("TABRIVO_REDMINE_USER_KEY");
    s.outsider_key = get("TABRIVO_REDMINE_OUTSIDER_KEY");
    s.user_login = get("TABRIVO_REDMINE_USER_LOGIN");
    s.demo_issue_count = std::atoi(get("TABRIVO_REDMINE_DEMO_ISSUE_COUNT").c_str());
    if (int v = std::atoi(get("TABRIVO_REDMINE_PARENT_ISSUE_ID").c_str())) s.parent_issue_id = v;
    s.attachment_issue_id = std::atoi(get("TABRIVO_REDMINE_ATTACHMENT_ISSUE_ID").c_str());
    if (int v = std::atoi(get("TABRIVO_REDMINE_JOURNAL_ISSUE_ID").c_str())) s.journal_issue_id = v;
    return s;
  }

  // A request with the admin key, outside every command.
  Result<json> admin(HttpMethod method, const std::string& path, const char* member = nullptr,
                     const json* body = nullptr) const {
    Result<RedmineClient> c = RedmineClient::create(url, admin_key);
    if (!c) return std::move(c).take_error();
    Result<HttpResponse> r = c->send(method, path, {}, member, body);
    if (!r) return std::move(r).take_error();
    return RedmineClient::handle_response(std::move(*r));
  }
};

// A test against the sandbox, with a harness of its own; without a sandbox the
// test is skipped (failed when TABRIVO_REQUIRE_SANDBOX=1).
class SandboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::optional<Sandbox> found = Sandbox::from_env();
    if (!found) {
      const char* req = std::getenv("TABRIVO_REQUIRE_SANDBOX");
      if (req != nullptr && std::string(req) == "1") FAIL() << "TABRIVO_REDMINE_URL is not set";
      GTEST_SKIP() << "TABRIVO_REDMINE_URL is not set (scripts/redmine-sandbox up)";
    }
    sb = std::move(*found);
  }

  Sandbox sb;
  RedmineHarness h;
};

}  // namespace tabrivo::test
