#pragma once
// An asynchronous lock around one value: tasks that want the value queue on a
// strand and run one at a time in arrival order. A task waiting its turn holds
// no worker thread, and tasks on different locks never wait for each other.
#include <asio/any_io_executor.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <utility>

namespace tabrivo {

template <class T>
class AsyncMutex {
 public:
  template <class... A>
  explicit AsyncMutex(const asio::any_io_executor& ex, A&&... init)
      : strand_(asio::make_strand(ex)), value_(std::forward<A>(init)...) {}

  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  // Runs fn(T&) once the lock is free; the lock is held until fn returns.
  template <class F>
  void lock(F&& fn) {
    asio::post(strand_, [this, fn = std::forward<F>(fn)]() mutable { fn(value_); });
  }

 private:
  asio::strand<asio::any_io_executor> strand_;
  T value_;
};

}  // namespace tabrivo
