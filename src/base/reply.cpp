#include "base/reply.h"

#include <atomic>
#include <memory>
#include <utility>

namespace tabrivo {
namespace {

class Once {
 public:
  Once(ReplyFn send, std::optional<Error> if_never_called)
      : send_(std::move(send)), if_never_called_(std::move(if_never_called)) {}
  ~Once() {
    if (if_never_called_ && !sent_.exchange(true) && send_) send_(std::move(*if_never_called_));
  }
  Once(const Once&) = delete;
  Once& operator=(const Once&) = delete;

  void send(Result<json> r) {
    if (!sent_.exchange(true) && send_) send_(std::move(r));
  }

 private:
  std::atomic<bool> sent_{false};
  ReplyFn send_;
  std::optional<Error> if_never_called_;
};

}  // namespace

ReplyFn reply_once(ReplyFn send, std::optional<Error> if_never_called) {
  auto once = std::make_shared<Once>(std::move(send), std::move(if_never_called));
  return [once](Result<json> r) { once->send(std::move(r)); };
}

}  // namespace tabrivo
