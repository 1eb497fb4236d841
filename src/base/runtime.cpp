#include "base/runtime.h"

#include <algorithm>

namespace tabrivo {

Runtime::Runtime(std::size_t threads) : work_(asio::make_work_guard(io_)) {
  if (threads == 0) threads = std::max<std::size_t>(2, std::thread::hardware_concurrency());
  workers_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    workers_.emplace_back([this] {
      // A task that throws must not take its worker down with it.
      for (;;) {
        try {
          io_.run();
          return;
        } catch (...) {
        }
      }
    });
  }
}

Runtime::~Runtime() {
  work_.reset();
  io_.stop();
  for (auto& t : workers_) t.join();
}

}  // namespace tabrivo
