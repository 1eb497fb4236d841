#pragma once
// One command invocation as the host delivers it, and what the dispatcher gets
// along with it. The host builds these; the command modules consume them.
#include <asio/any_io_executor.hpp>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "base/reply.h"

namespace tabrivo {

struct AppState;  // lib/app_state.h

// Raw bytes in place of an argument object (the host's file write).
struct BytesPayload {
  std::string bytes;
};

struct Invocation {
  std::string cmd;
  std::variant<json, BytesPayload> payload;    // the argument object, or raw bytes
  std::map<std::string, std::string> headers;  // request headers sent along
  // Sends the one reply. The host makes it safe to call from any thread.
  ReplyFn reply;
};

// The application handle as commands see it (the host's `app`).
struct AppHandle {
  std::string identifier;  // names the per-user data directory
};

// What the dispatcher needs besides the invocation.
struct CommandEnv {
  asio::any_io_executor runtime;  // the asynchronous runtime's worker pool
  std::shared_ptr<AppState> state;
  AppHandle app;
};

}  // namespace tabrivo
