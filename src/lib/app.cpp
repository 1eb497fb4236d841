#include "lib/app.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "base/os.h"
#include "database/database.h"
#include "host/context.h"
#include "host/embedded.h"
#include "host/host.h"
#include "lib/app_state.h"
#include "lib/command.h"
#include "lib/logging.h"
#include "platform/paths.h"
#include "platform/script_engine.h"

namespace tabrivo {
namespace {

constexpr std::size_t kStartupStack = std::size_t{8} * 1024 * 1024;

struct ContextBuild {
  EmbeddedAssetSet assets;
  std::unique_ptr<host::AppContext> context;
  bool failed = false;
};

void* build_context_thread(void* arg) {
  auto* job = static_cast<ContextBuild*>(arg);
  try {
    job->context = host::build_app_context(job->assets);
  } catch (...) {
    job->failed = true;
  }
  return nullptr;
}

// Builds the window context on a thread of its own with an 8 MiB stack and waits for it.
std::unique_ptr<host::AppContext> build_context(EmbeddedAssetSet assets) {
  ContextBuild job{assets, nullptr, false};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int err = pthread_attr_setstacksize(&attr, kStartupStack);
  pthread_t thread;
  if (err == 0) err = pthread_create(&thread, &attr, build_context_thread, &job);
  pthread_attr_destroy(&attr);
  if (err != 0) {
    fail_startup("unable to create thread with 8MiB stack: " + os_error_text(err));
  }
  pthread_setname_np(thread, "context-build");
  pthread_join(thread, nullptr);
  if (job.failed) fail_startup("the generated application context panicked during its creation");
  return std::move(job.context);
}

Result<std::filesystem::path> data_dir_or_fail(host::App& app) {
  auto dir = app.app_data_dir();
  if (!dir) fail_startup("Failed to get app data dir: " + dir.error());
  return dir;
}

}  // namespace

void fail_startup(std::string_view message) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(nullptr);
  // A desktop user sees no terminal: the message also comes up in a window.
  if (gettid() == getpid()) host::show_startup_failure(message);
  // No destructors: worker and toolkit threads may still be running.
  std::_Exit(101);
}

void setup(host::App& app) {
  auto dir = data_dir_or_fail(app);
  // The store, the log and web storage are the user's alone; a folder made
  // readable by others in an earlier version is mended here too.
  platform::keep_private(*dir);
  auto db = Database::create(*dir / "tabrivo.db");
  if (!db) fail_startup("Failed to initialize database: " + db.error());

  auto state = std::make_shared<AppState>(app.runtime(), std::move(db).value());

  const std::filesystem::path logs = *data_dir_or_fail(app) / "logs";
  std::error_code ignored;
  std::filesystem::create_directories(logs, ignored);  // a failure shows when the log file is opened
  Status log = logging::install(logs / "app.log");
  if (!log) fail_startup(log.error());
  platform::keep_private(*dir);  // the files this start created

  app.manage(std::move(state));
}

void run() {
  // Before any thread: the web process inherits the environment this sets.
  platform::choose_script_engine_tiers();
  logging::route_glib_records();

  host::Builder builder;
  builder.setup(setup);
  builder.plugin(host::Plugin::FileSystem).plugin(host::Plugin::Dialogs).plugin(host::Plugin::Opener);
  builder.invoke_handler(dispatch_command);

  auto context = build_context(embedded_asset_set());
  auto app = builder.build(std::move(context));
  if (!app) fail_startup("error while running the application: " + app.error());
  app.value()->run();
  std::abort();  // the host's loop ends the process itself; a virtual call hides that from the compiler
}

}  // namespace tabrivo
