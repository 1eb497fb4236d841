/*
 * Runs a small HTTP/1.1 server on the loopback address that answers tests through a handler and
 * keeps the requests it received. One thread accepts connections and starts a worker for each; the
 * worker parses a request, records it, calls the handler, sends the reply and goes on with the
 * same connection. The mutex mu_ guards the requests, the handler and the list of workers, which
 * test code and workers share. The destructor writes one byte to a pipe that the waiting code
 * polls, and since no one reads it, it ends every wait from then on.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace tabrivo::test {

namespace {

// Changes ASCII letters alone, so the result does not depend on the locale.
std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

const char* standard_reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 409:
      return "Conflict";
    case 422:
      return "Unprocessable Entity";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

// send may take only part of the data, so the rest is tried again. MSG_NOSIGNAL turns a closed
// peer into an error return; otherwise the signal would end the test process.
bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

// For "/issues?limit=5" this gives "/issues" and query() gives "limit=5". Without a question mark,
// find returns npos and the whole target is kept.
std::string HttpRequest::path() const { return target.substr(0, target.find('?')); }

std::string HttpRequest::query() const {
  std::size_t q = target.find('?');
  return q == std::string::npos ? std::string() : target.substr(q + 1);
}

// Names are stored in lower case by serve and compared exactly, so ask for "content-type", not
// "Content-Type". The first of several equal headers wins, and a missing header looks like an
// empty one.
std::string HttpRequest::header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (n == name) return v;
  }
  return {};
}

int HttpRequest::header_count(std::string_view name) const {
  int count = 0;
  for (const auto& h : headers) count += h.first == name ? 1 : 0;
  return count;
}

HttpReply HttpReply::json(std::string body, int status) {
  HttpReply r;
  r.status = status;
  r.headers = {{"Content-Type", "application/json; charset=utf-8"}};
  r.body = std::move(body);
  return r;
}

HttpReply HttpReply::empty(int status) {
  HttpReply r;
  r.status = status;
  return r;
}

HttpServer::HttpServer(Handler handler) : handler_(std::move(handler)) {
  if (::pipe2(stop_pipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("socket");
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back below, so several
  // servers can run side by side.
  addr.sin_port = 0;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 16) != 0) {
    throw std::runtime_error("bind");
  }
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last because the thread uses the socket and the pipe. The socket is already listening,
  // so a client may connect as soon as the constructor returns.
  acceptor_ = std::thread([this] { accept_loop(); });
}

HttpServer::~HttpServer() {
  stopping_ = true;
  char b = 'x';
  [[maybe_unused]] ssize_t n = ::write(stop_pipe_[1], &b, 1);
  // The accepting thread is the one that adds workers, so the list is final once it has ended.
  acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The threads are moved out under the lock but joined without it, because a worker may still
    // need mu_ in answer(). The descriptors are closed after the joins, when no thread polls them
    // any more.
    workers.swap(workers_);
  }
  for (std::thread& t : workers) t.join();
  ::close(listen_fd_);
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
}

std::string HttpServer::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<HttpRequest> HttpServer::requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_;
}

HttpRequest HttpServer::last_request() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_.empty() ? HttpRequest{} : requests_.back();
}

void HttpServer::clear_requests() {
  std::lock_guard<std::mutex> lock(mu_);
  requests_.clear();
}

// Takes effect with the next request recorded; a call already under way finishes with its own copy
// of the old handler.
void HttpServer::set_handler(Handler handler) {
  std::lock_guard<std::mutex> lock(mu_);
  handler_ = std::move(handler);
}

HttpReply HttpServer::answer(const HttpRequest& request) {
  Handler h;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Recorded before the handler runs, so a client that has its reply will find its request in
    // the list.
    requests_.push_back(request);
    h = handler_;
  }
  // Called without the lock, so a slow handler does not hold up other connections and may itself
  // call requests() or set_handler(). Several workers can be in it at once, so state it shares
  // needs its own guard.
  return h(request);
}

// False means timeout, poll error or shutdown, and shutdown wins over waiting data. A hang-up
// counts as readable, so that the following recv reports the end. A timeout of -1 waits without
// limit.
bool HttpServer::wait_readable(int fd, std::chrono::milliseconds timeout) const {
  pollfd fds[2] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
  int n = ::poll(fds, 2, static_cast<int>(timeout.count()));
  return n > 0 && (fds[1].revents & POLLIN) == 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

bool HttpServer::pause(std::chrono::milliseconds d) const {
  if (d.count() <= 0) return !stopping_;
  pollfd fd = {stop_pipe_[0], POLLIN, 0};
  // poll returns 0 when the time has run out, which is the full pause. Any other result ends it
  // early, and the caller gives up the connection.
  return ::poll(&fd, 1, static_cast<int>(d.count())) == 0;
}

void HttpServer::accept_loop() {
  for (;;) {
    if (!wait_readable(listen_fd_, std::chrono::milliseconds(-1))) return;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int number = ++connections_;
    // The destructor also takes this lock for the list. Finished workers stay in the list until it
    // joins them.
    std::lock_guard<std::mutex> lock(mu_);
    workers_.emplace_back([this, fd, number] {
      serve(fd, number);
      ::close(fd);
    });
  }
}

void HttpServer::serve(int fd, int connection) {
  // Kept across requests: bytes that arrive beyond the end of one request are the start of the
  // next.
  std::string buf;
  for (;;) {
    std::size_t end;
    while ((end = buf.find("\r\n\r\n")) == std::string::npos) {
      if (!wait_readable(fd, std::chrono::milliseconds(30000))) return;
      char chunk[8192];
      ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return;
      buf.append(chunk, static_cast<std::size_t>(n));
    }
    HttpRequest req;
    req.connection = connection;
    // A view into buf, valid until the erase below, so method, target and headers are copied out
    // first.
    std::string_view head(buf.data(), end);
    std::size_t line_end = head.find("\r\n");
    std::string_view request_line = head.substr(0, line_end);
    std::size_t sp1 = request_line.find(' ');
    std::size_t sp2 = request_line.rfind(' ');
    // "GET /a HTTP/1.1" gives the method GET and the target /a. With fewer than two spaces the
    // connection is dropped without a reply.
    if (sp1 == std::string_view::npos || sp2 <= sp1) return;
    req.method = std::string(request_line.substr(0, sp1));
    req.target = std::string(request_line.substr(sp1 + 1, sp2 - sp1 - 1));
    std::size_t length = 0;
    while (line_end != std::string_view::npos && line_end < head.size()) {
      // line_end marks the break after the previous line, so the next line starts two characters
      // on. It becomes npos at the last header, which ends the loop.
      std::size_t start = line_end + 2;
      line_end = head.find("\r\n", start);
      std::string_view line =
          head.substr(start, line_end == std::string_view::npos ? line_end : line_end - start);
      std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      std::string name = lower(std::string(line.substr(0, colon)));
      std::string value = trim(line.substr(colon + 1));
      // Without this header the length stays 0 and the body is empty.
      if (name == "content-length") length = std::strtoul(value.c_str(), nullptr, 10);
      req.headers.emplace_back(std::move(name), std::move(value));
    }
    buf.erase(0, end + 4);
    while (buf.size() < length) {
      if (!wait_readable(fd, std::chrono::milliseconds(30000))) return;
      char chunk[8192];
      ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return;
      buf.append(chunk, static_cast<std::size_t>(n));
    }
    req.body = buf.substr(0, length);
    buf.erase(0, length);

    HttpReply reply = answer(req);
    // Closes without sending a byte, though the request has been recorded.
    if (reply.hang_up) return;
    if (!pause(reply.delay)) return;
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                      (reply.reason.empty() ? standard_reason(reply.status) : reply.reason) + "\r\n";
    for (const auto& [n, v] : reply.headers) out += n + ": " + v + "\r\n";
    if (reply.send_length) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    // Without a length the client can tell the end of the body only by the closing of the
    // connection, so the header announces it and the function returns after sending.
    if (!reply.send_length || reply.close) out += "Connection: close\r\n";
    out += "\r\n";
    if (reply.trickle.count() > 0) {
      if (!send_all(fd, out)) return;
      // The headers have gone out at once; now each byte waits its turn. A body of 5 bytes with a
      // trickle of 10 ms takes about 50 ms.
      for (char c : reply.body) {
        if (!pause(reply.trickle) || !send_all(fd, std::string_view(&c, 1))) return;
      }
    } else {
      out += reply.body;
      if (!send_all(fd, out)) return;
    }
    if (!reply.send_length || reply.close) return;
  }
}

}  // namespace tabrivo::test
