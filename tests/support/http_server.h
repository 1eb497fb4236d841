#pragma once
// A small scripted HTTP/1.1 server on 127.0.0.1 for the faults a real Redmine
// will not produce on demand. It counts the connections it accepts and keeps
// every request it receives.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tabrivo::test {

struct HttpRequest {
  std::string method;
  std::string target;  // as sent: "/issues.json?limit=1", or an absolute URL through a proxy
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, in order
  std::string body;
  int connection = 0;  // 1 for the first connection accepted, 2 for the next, ...

  std::string path() const;   // the target up to "?"
  std::string query() const;  // after "?", "" when none
  // The value of the first header of that (lower-case) name, "" when none.
  std::string header(std::string_view name) const;
  int header_count(std::string_view name) const;
};

struct HttpReply {
  int status = 200;
  std::string reason;  // empty: a standard phrase
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool send_length = true;               // false: no Content-Length, the connection closes after the body
  std::chrono::milliseconds delay{0};    // wait before the status line
  std::chrono::milliseconds trickle{0};  // > 0: the body goes one byte per interval
  bool close = false;                    // close the connection after this reply
  bool hang_up = false;                  // close the connection without replying

  static HttpReply json(std::string body, int status = 200);
  static HttpReply empty(int status);
};

class HttpServer {
 public:
  using Handler = std::function<HttpReply(const HttpRequest&)>;

  explicit HttpServer(Handler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::string url() const;  // "http://127.0.0.1:PORT"
  int port() const { return port_; }
  int connections() const { return connections_.load(); }
  std::vector<HttpRequest> requests() const;
  HttpRequest last_request() const;  // an empty request when none came
  void clear_requests();
  void set_handler(Handler handler);

 private:
  void accept_loop();
  void serve(int fd, int connection);
  bool wait_readable(int fd, std::chrono::milliseconds timeout) const;  // false on stop or time-out
  bool pause(std::chrono::milliseconds d) const;                        // false when stopping
  HttpReply answer(const HttpRequest& request);

  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::atomic<bool> stopping_{false};
  mutable std::mutex mu_;
  Handler handler_;
  std::vector<HttpRequest> requests_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace tabrivo::test
