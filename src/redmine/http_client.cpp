/*
 * Performs HTTP requests with libcurl and follows redirects itself, so that it can choose the
 * headers for each server on the way. Each pass of the loop in send resets the one easy handle,
 * sets it up and runs it, while two callbacks fill an Exchange with the body and with what the
 * headers say. The callbacks can break a transfer off, so send reads their flags before it
 * interprets libcurl's result code. The handle, its header lists and the time spent live in
 * Handle; as an easy handle serves one transfer at a time, calls on one client must not overlap.
 */
#include "redmine/http_client.h"

#include <curl/curl.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>

#include "base/text.h"

namespace tabrivo {

namespace {

std::once_flag g_curl_init;

std::string_view trim_header_value(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  // Header lines arrive with their line end, so it is cut here as well: " 0\r\n" becomes "0",
  // which the test for an empty body depends on.
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r' || v.back() == '\n')) {
    v.remove_suffix(1);
  }
  return v;
}

// The URL parser's own clean-up of typed addresses: surrounding spaces and
// control characters go, and tabs and line breaks inside are dropped.
std::string clean_url(std::string_view url) {
  // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
  // be taken for a control character.
  auto c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!url.empty() && c0_or_space(url.front())) url.remove_prefix(1);
  while (!url.empty() && c0_or_space(url.back())) url.remove_suffix(1);
  std::string out;
  out.reserve(url.size());
  for (char c : url) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

std::string transport_error_text(CURLcode rc, const char* errbuf) {
  // libcurl's error buffer is more specific than the general text for the code, but it can be
  // empty, and it is null when the time ran out between two hops.
  std::string detail = (errbuf != nullptr && errbuf[0] != '\0') ? errbuf : curl_easy_strerror(rc);
  switch (rc) {
    case CURLE_OPERATION_TIMEDOUT:
      return "request timeout: " + detail;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "invalid URL: " + detail;
    case CURLE_TOO_MANY_REDIRECTS:
      return "too many redirects: " + detail;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_WEIRD_SERVER_REPLY:
      return "connection error: " + detail;
    default:
      return "request error: " + detail;
  }
}

// What the callbacks learn during one transfer.
struct Exchange {
  BodyRead read = BodyRead::Always;
  std::string body;
  long header_status = 0;        // status of the response whose headers are arriving
  bool has_location = false;     // that response names a redirect target
  bool empty_by_length = false;  // and announces "Content-Length: 0"
  bool headers_done = false;     // the final response's headers are complete
  bool stopped_for_status = false;
  std::size_t max_body = 0;  // 0: no limit
  bool too_large = false;
};

// A "Content-Length" value as a byte count; nullopt when it is no plain number.
std::optional<std::uint64_t> length_value(std::string_view v) {
  // Nineteen digits fit: 9999999999999999999 is below 2^64, so the sum cannot overflow. A longer
  // value gives no length, and the limit is then enforced by on_body as the bytes arrive.
  if (v.empty() || v.size() > 19) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

// libcurl calls this once per header line. Returning the line's length continues the transfer; any
// other number aborts it, so each abort sets a flag first that tells send the reason.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* x = static_cast<Exchange*>(user);
  std::size_t len = size * count;
  std::string_view line(data, len);
  // A status line begins a new response, for instance the final one after a "100 Continue", so
  // what was noted about the previous one is cleared. "HTTP/1.1 404 Not Found" gives 404.
  if (line.starts_with("HTTP/")) {
    x->header_status = 0;
    std::size_t sp = line.find(' ');
    if (sp != std::string_view::npos) {
      for (std::size_t i = sp + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        x->header_status = x->header_status * 10 + (line[i] - '0');
        // Stopping above 999 keeps an overlong run of digits from overflowing.
        if (x->header_status > 999) break;
      }
    }
    x->has_location = x->empty_by_length = x->headers_done = false;
    return len;
  }
  // The blank line ends one response's headers. Interim 1xx replies and redirects with a target
  // are not final, so they neither mark the headers as done nor stop the transfer.
  if (line == "\r\n" || line == "\n") {
    long s = x->header_status;
    bool interim = s >= 100 && s < 200;
    bool followed = s >= 300 && s < 400 && x->has_location;
    if (!interim && !followed) {
      x->headers_done = true;
      bool success = s >= 200 && s <= 299;
      // A reply of length zero is allowed to finish, since there is nothing to wait for and an
      // abort could cost the open connection.
      if (x->read == BodyRead::SuccessOnly && !success && !x->empty_by_length) {
        // The status decides the outcome; a body is not waited for.
        x->stopped_for_status = true;
        return 0;
      }
    }
    return len;
  }
  if (ascii_istarts_with(line, "location:")) {
    x->has_location = !trim_header_value(line.substr(9)).empty();
  } else if (ascii_istarts_with(line, "content-length:")) {
    std::string_view value = trim_header_value(line.substr(15));
    x->empty_by_length = value == "0";
    // An announced length over the limit stops the transfer before any body byte.
    std::optional<std::uint64_t> length = length_value(value);
    bool success = x->header_status >= 200 && x->header_status <= 299;
    // Only success replies are stopped by their announced length. An error reply keeps its status
    // as the outcome, though on_body still limits what is stored of it.
    if (x->max_body != 0 && success && length && *length > x->max_body) {
      x->too_large = true;
      return 0;
    }
  }
  return len;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* x = static_cast<Exchange*>(user);
  // Tested before appending, so the body never grows past the limit. With a limit of 100 and 90
  // bytes held, 10 more are accepted and 20 are refused whole.
  if (x->max_body != 0 && x->body.size() + size * count > x->max_body) {
    x->too_large = true;
    return 0;
  }
  x->body.append(data, size * count);
  return size * count;
}

// Frees the parsed address on every way out of a scope. `u` is null when memory ran out, so it
// must be tested before use, and the struct must not be copied, or the handle would be freed
// twice.
struct UrlHandle {
  CURLU* u = curl_url();
  ~UrlHandle() { curl_url_cleanup(u); }
};

// libcurl allocates the text, so it is copied and released here. A part that is absent gives "",
// the same as an empty one.
std::string url_part(CURLU* u, CURLUPart part, unsigned int flags = 0) {
  char* out = nullptr;
  if (curl_url_get(u, part, &out, flags) != CURLUE_OK || out == nullptr) return {};
  std::string s(out);
  curl_free(out);
  return s;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

}  // namespace

struct HttpClient::Handle {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;            // to the origin a request starts at
  curl_slist* elsewhere_headers = nullptr;  // to any other server a redirect leads to
  // libcurl ignores upper-case HTTP_PROXY (a CGI precaution); a desktop
  // program honours it when the lower-case form is unset.
  std::string http_proxy;
  double last_seconds = 0;

  // The easy handle goes first because it may still refer to the header lists.
  ~Handle() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    curl_slist_free_all(elsewhere_headers);
  }
};

// These members are defined below Handle because destroying the unique_ptr needs the complete
// type.
HttpClient::HttpClient(std::unique_ptr<Handle> h) : h_(std::move(h)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

Result<HttpClient> HttpClient::create(const std::vector<std::string>& headers,
                                      const std::vector<std::string>& origin_headers) {
  // The library's global set-up has to come before the first easy handle, and call_once keeps
  // simultaneous first calls from overlapping.
  std::call_once(g_curl_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  auto h = std::make_unique<Handle>();
  h->easy = curl_easy_init();
  if (h->easy == nullptr) return make_error("failed to create the HTTP client");
  // On failure curl_slist_append returns null and leaves the old list intact, so `list` is
  // replaced only on success and Handle can still free it.
  auto append = [](curl_slist*& list, const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (next != nullptr) list = next;
    return next != nullptr;
  };
  bool built = true;
  for (const std::string& line : origin_headers) built = built && append(h->headers, line);
  for (const std::string& line : headers) {
    built = built && append(h->headers, line) && append(h->elsewhere_headers, line);
  }
  // Without this, libcurl holds POST bodies over 1 KiB back until the server
  // answers "100 Continue".
  built = built && append(h->headers, "Expect:") && append(h->elsewhere_headers, "Expect:");
  if (!built) return make_error("failed to create the HTTP client");
  if (env("http_proxy").empty()) h->http_proxy = env("HTTP_PROXY");
  return HttpClient(std::move(h));
}

double HttpClient::last_transfer_seconds() const { return h_->last_seconds; }

bool same_origin(const std::string& a, const std::string& b) {
  UrlHandle x;
  UrlHandle y;
  if (x.u == nullptr || y.u == nullptr) return false;
  if (curl_url_set(x.u, CURLUPART_URL, a.c_str(), 0) != CURLUE_OK) return false;
  if (curl_url_set(y.u, CURLUPART_URL, b.c_str(), 0) != CURLUE_OK) return false;
  for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
    std::string p = url_part(x.u, part, CURLU_DEFAULT_PORT);
    std::string q = url_part(y.u, part, CURLU_DEFAULT_PORT);
    for (char& c : p) c = ascii_lower(c);
    for (char& c : q) c = ascii_lower(c);
    if (p != q) return false;
  }
  return true;
}

Result<HttpResponse> HttpClient::send(HttpMethod method, const std::string& url, const std::string* body,
                                      BodyRead read, std::size_t max_body) {
  CURL* easy = h_->easy;
  h_->last_seconds = 0;
  // Every reply is bounded: by the caller's limit, else by the cap of all replies.
  const std::size_t limit = max_body != 0 ? max_body : kMaxBodyBytes;
  const std::string origin = clean_url(url);
  std::string target = origin;
  // Redirects are followed here rather than by libcurl, which would hand every
  // header (the API key among them) to whatever server a Location names.
  for (long hop = 0;; ++hop) {
    // Clears every option, so a verb or body set for the previous hop does not carry over; all the
    // settings below must be made again on each pass.
    curl_easy_reset(easy);  // keeps the open connections
    UrlHandle u;
    if (u.u == nullptr) return make_error("request error: out of memory");
    if (CURLUcode uc = curl_url_set(u.u, CURLUPART_URL, target.c_str(), 0); uc != CURLUE_OK) {
      return make_error(std::string("invalid URL: ") + curl_url_strerror(uc));
    }
    if (url_part(u.u, CURLUPART_HOST).empty()) return make_error("invalid URL: empty host");
    const std::string scheme = url_part(u.u, CURLUPART_SCHEME);
    // One time budget covers the whole chain: if earlier hops took 1.5 seconds, this one gets 1500
    // ms less. The check that follows is needed because libcurl reads a timeout of 0 as no
    // timeout.
    const long left_ms = kTimeoutMs - static_cast<long>(h_->last_seconds * 1000);
    if (left_ms <= 0) return make_error(transport_error_text(CURLE_OPERATION_TIMEDOUT, nullptr));

    char errbuf[CURL_ERROR_SIZE] = {0};
    Exchange x;
    x.read = read;
    x.max_body = limit;
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CURLU, u.u);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, left_ms);
    // The comparison is with the first address, not the previous hop. A chain from A to B and back
    // to A sends the reduced headers to B and the full ones to A again.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER,
                     hop == 0 || same_origin(origin, target) ? h_->headers : h_->elsewhere_headers);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, kIdleSeconds);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    // Otherwise a proxy's reply to CONNECT would reach on_header, and its "200" would be taken for
    // the final response.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &x);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &x);
    if (scheme == "http" && !h_->http_proxy.empty()) {
      curl_easy_setopt(easy, CURLOPT_PROXY, h_->http_proxy.c_str());  // NO_PROXY still applies
    }
    switch (method) {
      case HttpMethod::Get:
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        break;
      case HttpMethod::Delete:
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
      case HttpMethod::Post:
      case HttpMethod::Put: {
        static const std::string kNoBody;
        const std::string& b = body != nullptr ? *body : kNoBody;
        // The size is given explicitly because libcurl does not copy the body and would otherwise
        // measure it up to the first zero byte. The data must stay alive until the transfer ends,
        // hence the static empty string.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(b.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, b.data());
        if (method == HttpMethod::Put) curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
        break;
      }
    }

    CURLcode rc = curl_easy_perform(easy);
    curl_off_t micros = 0;
    if (curl_easy_getinfo(easy, CURLINFO_TOTAL_TIME_T, &micros) == CURLE_OK)
      h_->last_seconds += static_cast<double>(micros) / 1e6;

    // Checked first, because libcurl reports an abort by a callback as a general write error,
    // which would hide the real cause.
    if (x.too_large) {
      return make_error("reply too large: the body exceeds the limit of " + std::to_string(limit) + " bytes");
    }
    // Once the final headers are in, a broken transfer is no longer a failure of the call: the
    // status is known, and the problem is passed on in body_error.
    if (rc != CURLE_OK && !x.stopped_for_status && !x.headers_done) {
      return make_error(transport_error_text(rc, errbuf));
    }
    long code = 0;
    if (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK || code == 0)
      code = x.header_status;
    char* location = nullptr;
    // With its own redirect following switched off, libcurl still resolves a relative Location
    // into a full address and offers it here. The text belongs to the handle.
    if (rc == CURLE_OK && code >= 300 && code <= 399 &&
        curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr) {
      // `hop` counts the redirects already followed, so exactly kMaxRedirects of them are allowed.
      if (hop == kMaxRedirects) {
        return make_error("too many redirects: Maximum (" + std::to_string(kMaxRedirects) +
                          ") redirects followed");
      }
      UrlHandle next;
      if (next.u == nullptr || curl_url_set(next.u, CURLUPART_URL, location, 0) != CURLUE_OK) {
        return make_error("invalid URL: the server redirected to an unusable address");
      }
      const std::string next_scheme = url_part(next.u, CURLUPART_SCHEME);
      if (next_scheme != "http" && next_scheme != "https") {
        return make_error("invalid URL: the server redirected to a " + next_scheme + " address");
      }
      // Moving up from http to https is accepted; only the way down is refused.
      if (scheme == "https" && next_scheme == "http") {
        return make_error("connection error: the server redirected from https to plain http");
      }
      // As browsers do: a POST answered 301, 302 or 303 goes on as a GET.
      if (method == HttpMethod::Post && (code == 301 || code == 302 || code == 303)) {
        method = HttpMethod::Get;
        body = nullptr;
      }
      target = location;
      continue;
    }

    HttpResponse r;
    r.status = code;
    char* ctype = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &ctype) == CURLE_OK && ctype != nullptr) {
      r.content_type = ctype;
    }
    // This abort was deliberate, so it is not reported as a body error; the reply goes out with
    // its status and an empty body.
    if (x.stopped_for_status) {
      x.body.clear();
    } else if (rc != CURLE_OK) {
      r.body_error = "error reading response body: " + transport_error_text(rc, errbuf);
    }
    r.body = std::move(x.body);
    return r;
  }
}

}  // namespace tabrivo
