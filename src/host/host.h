#pragma once
// The desktop web-view application host (GTK 3 + WebKitGTK 4.1): one window with
// one web view, the embedded assets, the command bridge, the host's own plugin
// commands and their permissions. Shaped like the builder that `run` drives.
#include <filesystem>
#include <functional>
#include <memory>

#include "host/embedded.h"
#include "lib/command.h"
#include "lib/result.h"

namespace tabrivo::host {

struct AppContext;  // host/context.h

// Builds the start-up record from the embedded files and the constants of config/.
// Runs once, on the start-up thread.
std::unique_ptr<AppContext> build_app_context(EmbeddedAssetSet assets);

enum class Plugin { FileSystem, Dialogs, Opener };

// The running application as the setup hook sees it.
class App {
 public:
  virtual ~App() = default;
  // $XDG_DATA_HOME (default ~/.local/share) joined with the identifier.
  virtual Result<std::filesystem::path> app_data_dir() const = 0;
  // Registers the managed state; commands are served only once it is set.
  virtual void manage(std::shared_ptr<AppState> state) = 0;
};

using SetupHook = std::function<void(App&)>;
using InvokeHandler = std::function<bool(Invocation&&, const CommandEnv&)>;

class Application {
 public:
  virtual ~Application() = default;
  // Starts the event loop: creates the window "main", then calls the setup hook
  // once on the main thread, then serves commands; ends the process when the
  // window closes.
  [[noreturn]] virtual void run() = 0;
};

class Builder {
 public:
  Builder();
  ~Builder();
  Builder& setup(SetupHook hook);
  Builder& plugin(Plugin plugin);
  Builder& invoke_handler(InvokeHandler handler);
  Result<std::unique_ptr<Application>> build(std::unique_ptr<AppContext> context);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tabrivo::host
