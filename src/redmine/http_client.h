#pragma once
// One libcurl handle with fixed defaults: the HTTP client of one Redmine
// connection. Connections stay open in the handle's cache between requests, so
// the client must be used by one thread at a time (the Redmine lock sees to it).
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace tabrivo {

enum class HttpMethod { Get, Post, Put, Delete };

// What a request wants of its reply body.
enum class BodyRead {
  SuccessOnly,  // a status outside 200-299 leaves the body unread
  Always,
};

struct HttpResponse {
  long status = 0;
  std::string content_type;  // the final response's Content-Type, "" when absent
  std::string body;          // raw bytes
  // Set when the status arrived but the body could not be read whole (time-out,
  // broken connection); `body` then holds what came.
  std::optional<std::string> body_error;
};

// Whether two absolute URLs share scheme, host and port.
bool same_origin(const std::string& a, const std::string& b);

class HttpClient {
 public:
  // Every request carries `headers` ("name: value" lines, or "name;" for an empty
  // value); `origin_headers` go only to the origin of the URL a request starts at,
  // never to a server a redirect leads to.
  static Result<HttpClient> create(const std::vector<std::string>& headers,
                                   const std::vector<std::string>& origin_headers = {});

  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  // Sends one request; `body` (JSON text) only for POST and PUT. Fails with the
  // transport's text when the URL is unusable or no reply status arrives, and as soon
  // as the reply body is known to exceed `max_body` bytes (0: kMaxBodyBytes).
  Result<HttpResponse> send(HttpMethod method, const std::string& url, const std::string* body, BodyRead read,
                            std::size_t max_body = 0);

  // Seconds from the start of the last request until its reply was read whole.
  double last_transfer_seconds() const;

  static constexpr long kTimeoutMs = 15000;
  static constexpr long kMaxRedirects = 10;
  // A reply body above this is refused unread: far above any real Redmine page.
  static constexpr std::size_t kMaxBodyBytes = std::size_t{64} << 20;
  static constexpr long kIdleSeconds = 90;

 private:
  struct Handle;
  explicit HttpClient(std::unique_ptr<Handle> h);
  std::unique_ptr<Handle> h_;
};

}  // namespace tabrivo
