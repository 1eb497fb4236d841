#pragma once
// The asynchronous runtime: one io_context run by a small pool of worker threads.
#include <asio/any_io_executor.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <cstddef>
#include <thread>
#include <vector>

namespace tabrivo {

class Runtime {
 public:
  // `threads` 0 means one worker per core (at least two).
  explicit Runtime(std::size_t threads = 0);
  ~Runtime();  // stops the workers; tasks not yet run are dropped
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::any_io_executor executor() { return io_.get_executor(); }
  std::size_t size() const { return workers_.size(); }

 private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::vector<std::thread> workers_;
};

}  // namespace tabrivo
