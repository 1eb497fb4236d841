#pragma once
// The reply side of a command: a reply function that lets exactly one reply
// through, and the one place where a command's exception becomes its reply.
#include <exception>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/result.h"

namespace tabrivo {

using json = nlohmann::json;
using ReplyFn = std::function<void(Result<json>)>;

// `send` behind a guard: the first call goes through, from any thread, later calls
// are dropped. When the last copy goes without a call, `if_never_called` (when
// given) is sent instead, so a lost command still answers.
ReplyFn reply_once(ReplyFn send, std::optional<Error> if_never_called = std::nullopt);

// Runs `body`; an exception it throws is replied as its message (with a
// once-guarded `reply`, a reply already sent stands).
template <class F>
void reply_on_throw(const ReplyFn& reply, F&& body) noexcept {
  try {
    body();
  } catch (const std::exception& e) {
    reply(make_error(e.what()));
  } catch (...) {
    reply(make_error("the command failed"));
  }
}

}  // namespace tabrivo
