#pragma once
// The command bridge as both transports speak it (the window's script message
// handler and the loopback test server's POST /invoke):
//   in:  {"cmd": NAME, "args": OBJECT}  or  {"cmd": NAME, "bytes": BASE64, "headers": {…}}
//   out: {"ok": VALUE}  or  {"err": TEXT}
// and the routing of one invocation: the permission check of "plugin:" commands,
// the host's own commands, and the invoke handler (the app's dispatcher) for every
// other name.
#include <asio/any_io_executor.hpp>
#include <asio/strand.hpp>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/invocation.h"
#include "host/context.h"
#include "host/host.h"
#include "host/permissions.h"

namespace tabrivo::host {

// The largest request text read, and how deep its arrays and objects may nest:
// deeper values would overflow the stack of whoever copies or walks them.
inline constexpr std::size_t kMaxRequestBytes = std::size_t{64} << 20;
inline constexpr int kMaxRequestNesting = 128;

// The refusal of a request text above kMaxRequestBytes.
std::string request_too_large();

// Reads one request text into an invocation without a reply function. The failure
// text is the reply for a malformed request; a text above the size limit or nested
// deeper than the limit is refused before it is parsed.
Result<Invocation> parse_request(std::string_view text);

// The reply text of one result.
std::string reply_text(const Result<json>& result);

// Runs `fn` on the main loop's thread (the default GLib main context): at once when
// called there, else from the loop's next iteration.
void run_on_main(std::function<void()> fn);

// A reply function that may be called from any thread: the first call hands the reply
// text to `deliver` on the main loop's thread (the default GLib main context), later
// calls are dropped. If no copy of it ever replies, the last copy to go answers
// "the command ended without replying".
std::function<void(Result<json>)> main_thread_reply(std::function<void(std::string text)> deliver);

// What the host's own commands need of the window system; called on the main thread,
// and every `done` is called there too.
class HostPlatform {
 public:
  struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot
  };
  struct SaveDialog {
    std::optional<std::string> title;
    std::optional<std::string> default_path;  // a file name, or a path
    std::vector<FileFilter> filters;
  };
  enum class Buttons { Ok, OkCancel, YesNo };
  enum class Kind { Info, Warning, Error };
  struct MessageDialog {
    std::string message;
    std::optional<std::string> title;
    Kind kind = Kind::Info;
    Buttons buttons = Buttons::Ok;
    std::optional<std::string> ok_label;
    std::optional<std::string> cancel_label;
  };

  virtual ~HostPlatform() = default;
  // The chosen file's absolute path, or nothing when the user cancelled.
  virtual void save_dialog(SaveDialog options,
                           std::function<void(Result<std::optional<std::string>>)> done) = 0;
  // True when the user accepted (OK / Yes).
  virtual void message_dialog(MessageDialog options, std::function<void(bool)> done) = 0;
  // Hands the URL to the desktop's default handler for its scheme.
  virtual Status open_url(const std::string& url) = 0;
};

// Routes invocations on the main thread. Invocations that arrive before the state is
// set are held, and served in arrival order once it is.
class CommandRouter {
 public:
  CommandRouter(const AppContext& context, std::set<Plugin> plugins, InvokeHandler handler,
                HostPlatform& platform, asio::any_io_executor runtime, std::string window_label = "main");

  void serve(Invocation&& inv);
  void set_state(std::shared_ptr<AppState> state);
  bool serving() const { return state_ != nullptr; }

  const AppContext& context() const { return context_; }
  FsScope& fs() { return fs_; }
  HostPlatform& platform() { return platform_; }
  const asio::any_io_executor& runtime() const { return runtime_; }
  // File writes run on the runtime one at a time, in the order the page sent them.
  const asio::strand<asio::any_io_executor>& file_writes() const { return file_writes_; }

 private:
  void route(Invocation&& inv);

  const AppContext& context_;
  std::set<Plugin> plugins_;
  InvokeHandler handler_;
  HostPlatform& platform_;
  asio::any_io_executor runtime_;
  asio::strand<asio::any_io_executor> file_writes_;
  std::string window_label_;
  FsScope fs_;
  std::shared_ptr<AppState> state_;
  std::deque<Invocation> held_;
};

// "Command {command} not found".
std::string not_found(std::string_view command);

// The host's own commands that this host implements, by full name.
std::vector<std::string_view> implemented_host_commands();

}  // namespace tabrivo::host
