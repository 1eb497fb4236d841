#pragma once
// The desktop web-view application host (GTK 3 + WebKitGTK 4.1): one window with
// one web view, the embedded assets, the command bridge, the host's own plugin
// commands and their permissions. `run` drives it through a builder:
//
//   auto context = host::build_app_context(embedded_asset_set());  // on the 8 MiB start-up thread
//   auto app = host::Builder()
//                  .setup(hook)                      // runs once, main thread, window already created
//                  .plugin(host::Plugin::FileSystem)
//                  .plugin(host::Plugin::Dialogs)
//                  .plugin(host::Plugin::Opener)
//                  .invoke_handler(dispatch_command)
//                  .build(std::move(context));       // Result: an error text when the host cannot start
//   app.value()->run();                              // never returns
//
// Inside the hook: `app.app_data_dir()`, `app.runtime()` (the executor for `AppState`) and
// `app.manage(state)`. Commands that the page sends before `manage` are held and served
// right after it, in order.
//
// The process reads one argument of its own: `--automation` lets WebKitWebDriver drive the
// window (tests only); it is taken from /proc/self/cmdline, so `main` passes nothing.
#include <asio/any_io_executor.hpp>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "base/invocation.h"
#include "base/result.h"
#include "host/embedded.h"

namespace tabrivo::host {

struct AppContext;  // host/context.h

// Builds the start-up record from the embedded files and the constants of config/.
// Runs once, on the start-up thread. A fault in the built-in configuration throws
// (the caller's thread ends abnormally).
std::unique_ptr<AppContext> build_app_context(EmbeddedAssetSet assets);

enum class Plugin { FileSystem, Dialogs, Opener };

// The title of the window that shows a start-up failure.
inline constexpr const char* kStartupFailureTitle = "Tabrivo: start-up failed";

// Shows a start-up failure in a modal error dialog when a display can be opened and
// returns once it is closed (by its button, or by SIGTERM or SIGINT); returns at
// once without a display. Main thread only.
void show_startup_failure(std::string_view message);

// The running application as the setup hook sees it.
class App {
 public:
  virtual ~App() = default;
  // $XDG_DATA_HOME (default ~/.local/share) joined with the identifier.
  virtual Result<std::filesystem::path> app_data_dir() const = 0;
  // The asynchronous runtime's worker pool: the executor for AppState's locks and
  // for the commands started as tasks. Owned by the host; lives until the process ends.
  virtual asio::any_io_executor runtime() const = 0;
  // Registers the managed state; commands are served only once it is set.
  virtual void manage(std::shared_ptr<AppState> state) = 0;
};

using SetupHook = std::function<void(App&)>;
// Returns false when no command bears the name; the host then answers
// "Command {command} not found" (and `inv` is still whole).
using InvokeHandler = std::function<bool(Invocation&&, const CommandEnv&)>;

class Application {
 public:
  virtual ~Application() = default;
  // Starts the event loop: creates the window "main", then calls the setup hook
  // once on the main thread, then serves commands; ends the process (exit code 0)
  // when the window closes.
  [[noreturn]] virtual void run() = 0;
};

class Builder {
 public:
  Builder();
  ~Builder();
  Builder(Builder&&) noexcept;
  Builder& setup(SetupHook hook);
  Builder& plugin(Plugin plugin);
  Builder& invoke_handler(InvokeHandler handler);
  // Fails (with the host's description) when the display cannot be opened.
  Result<std::unique_ptr<Application>> build(std::unique_ptr<AppContext> context);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tabrivo::host
