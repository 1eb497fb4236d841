/*
 * Turns request text into an invocation, routes it to a host command or the application's handler,
 * and brings the reply back to the main thread as JSON text. parse_request sets no reply function,
 * so one has to be attached before serve. Until set_state supplies a state, serve queues
 * invocations; afterwards it routes them directly. The state and the queue have no lock, so both
 * calls belong on the main thread, while replies may come from other threads.
 */
#include "host/bridge.h"

#include <glib.h>

#include <utility>

#include "host/host_commands.h"

namespace tabrivo::host {

// GLib passes its callback a single untyped pointer, so the function moves to the heap. The last
// argument frees it when GLib is done, whether the call ran at once or from the loop.
void run_on_main(std::function<void()> fn) {
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        auto& fn = *static_cast<std::function<void()>*>(p);
        if (fn) fn();
        // Removes the source after one call; otherwise the loop would run `fn` again.
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fn)),
      [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

namespace {

constexpr const char* kNoReply = "the command ended without replying";

void deliver_on_main(std::function<void(std::string)> deliver, std::string text) {
  // `mutable` lets the captured text be moved into `deliver` instead of copied.
  run_on_main([deliver = std::move(deliver), text = std::move(text)]() mutable {
    if (deliver) deliver(std::move(text));
  });
}

std::optional<Plugin> plugin_of(std::string_view module) {
  if (module == "fs") return Plugin::FileSystem;
  if (module == "dialog") return Plugin::Dialogs;
  if (module == "opener") return Plugin::Opener;
  return std::nullopt;  // a core module: always there
}

// Whether arrays and objects nest deeper than `limit` anywhere in the text;
// brackets inside strings do not count.
bool nests_deeper_than(std::string_view text, int limit) {
  // A flat scan with a counter, so deeply nested text uses no extra stack. With a limit of 2,
  // `[[1]]` passes and `[[[` stops at the third bracket.
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        // Skips the escaped character, so `\"` does not end the string.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

std::string request_too_large() {
  // Shifting by 20 turns bytes into MiB: 67108864 gives 64.
  return "invalid bridge message: larger than the " + std::to_string(kMaxRequestBytes >> 20) +
         " MiB a message may hold";
}

Result<Invocation> parse_request(std::string_view text) {
  if (text.size() > kMaxRequestBytes) return make_error(request_too_large());
  if (nests_deeper_than(text, kMaxRequestNesting)) {
    return make_error("invalid bridge message: recursion limit exceeded (nested deeper than " +
                      std::to_string(kMaxRequestNesting) + ")");
  }
  // The `false` makes malformed text return a discarded value instead of throwing, so it becomes
  // an ordinary error below.
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return make_error("invalid bridge message: not a JSON object");
  const auto cmd = doc.find("cmd");
  if (cmd == doc.end() || !cmd->is_string())
    return make_error("invalid bridge message: `cmd` must be a string");
  Invocation inv;
  inv.cmd = cmd->get<std::string>();
  // A null `headers` counts as absent.
  if (const auto h = doc.find("headers"); h != doc.end() && !h->is_null()) {
    if (!h->is_object()) return make_error("invalid bridge message: `headers` must be an object");
    for (const auto& [name, value] : h->items()) {
      if (!value.is_string())
        return make_error("invalid bridge message: header `" + name + "` must be a string");
      inv.headers[name] = value.get<std::string>();
    }
  }
  const auto bytes = doc.find("bytes");
  const auto args = doc.find("args");
  if (bytes != doc.end() && args != doc.end()) {
    return make_error("invalid bridge message: both `args` and `bytes` given");
  }
  if (bytes != doc.end()) {
    if (!bytes->is_string()) return make_error("invalid bridge message: `bytes` must be Base64 text");
    const auto& b64 = bytes->get_ref<const std::string&>();
    // The GLib decoder has no error result, so characters outside the Base64 alphabet are refused
    // beforehand.
    for (char c : b64) {
      const bool ok = g_ascii_isalnum(c) || c == '+' || c == '/' || c == '=';
      if (!ok) return make_error("invalid bridge message: `bytes` must be Base64 text");
    }
    gsize len = 0;
    guchar* raw = g_base64_decode(b64.c_str(), &len);
    // The explicit length keeps zero bytes in the payload. The decoder's buffer is copied here and
    // then has to be freed with g_free.
    inv.payload = BytesPayload{std::string(reinterpret_cast<const char*>(raw), len)};
    g_free(raw);
  } else if (args != doc.end() && !args->is_null()) {
    if (!args->is_object()) return make_error("invalid bridge message: `args` must be an object");
    inv.payload = *args;
  } else {
    // Missing or null `args` become an empty object, so without `bytes` the payload is an object
    // in either case.
    inv.payload = json::object();
  }
  return inv;
}

std::string reply_text(const Result<json>& result) {
  json out = result.ok() ? json{{"ok", result.value()}} : json{{"err", result.error()}};
  // Invalid UTF-8 in a result or error is written as the replacement character; the default
  // handler would throw and lose the reply.
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::function<void(Result<json>)> main_thread_reply(std::function<void(std::string)> deliver) {
  return reply_once(
      [deliver = std::move(deliver)](const Result<json>& r) { deliver_on_main(deliver, reply_text(r)); },
      make_error(kNoReply));
}

std::string not_found(std::string_view command) { return "Command " + std::string(command) + " not found"; }

// `context` and `platform` are kept as references and must outlive the router. The strand is built
// from `runtime_`, so that member has to stay declared before `file_writes_`.
CommandRouter::CommandRouter(const AppContext& context, std::set<Plugin> plugins, InvokeHandler handler,
                             HostPlatform& platform, asio::any_io_executor runtime, std::string window_label)
    : context_(context),
      plugins_(std::move(plugins)),
      handler_(std::move(handler)),
      platform_(platform),
      runtime_(std::move(runtime)),
      file_writes_(asio::make_strand(runtime_)),
      window_label_(std::move(window_label)),
      fs_(resolve_path_variables(context.config.identifier)) {}

void CommandRouter::serve(Invocation&& inv) {
  if (!state_) {
    held_.push_back(std::move(inv));
    return;
  }
  route(std::move(inv));
}

void CommandRouter::set_state(std::shared_ptr<AppState> state) {
  state_ = std::move(state);
  while (state_ && !held_.empty()) {
    // The entry leaves the queue before it is routed, so a nested call to serve or set_state
    // cannot route it twice. Anything still queued keeps its arrival order.
    Invocation inv = std::move(held_.front());
    held_.pop_front();
    route(std::move(inv));
  }
}

void CommandRouter::route(Invocation&& inv) {
  // Name and reply are copied because `inv` is moved into the command while both are still needed
  // for errors.
  const std::string name = inv.cmd;
  const ReplyFn reply = inv.reply;
  reply_on_throw(reply, [&] {
    if (name.starts_with("plugin:")) {
      // Permission is checked first, so a command without a grant gets the refusal whether or not
      // it exists. Then come the plugin's presence and the command's implementation, each with its
      // own error.
      const auto grants = context_.permissions.admit(name, window_label_);
      if (grants.empty()) return reply(make_error(acl_refusal(name)));
      const auto parts = split_host_command(name);
      const auto plugin = parts ? plugin_of(parts->first) : std::nullopt;
      if (plugin && !plugins_.contains(*plugin)) return reply(make_error(not_found(name)));
      const HostCommandFn fn = find_host_command(name);
      if (fn == nullptr) return reply(make_error(not_supported(name)));
      fn(HostCall{std::move(inv), context_.permissions.scopes_for(name, grants), *this});
      return;
    }
    const CommandEnv env{runtime_, state_, AppHandle{context_.config.identifier}};
    // A handler that returns false has not taken the command, so the router answers. After true,
    // the reply is left to the handler.
    if (!handler_ || !handler_(std::move(inv), env)) reply(make_error(not_found(name)));
  });
}

}  // namespace tabrivo::host
