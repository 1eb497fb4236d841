#include "platform/paths.h"

#include <cstdlib>

namespace tabrivo::platform {
namespace {

// An environment variable counts only when it holds an absolute path, as the XDG
// base-directory rules require; anything else is ignored.
const char* absolute_env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && v[0] == '/' ? v : nullptr;
}

}  // namespace

Result<std::filesystem::path> app_data_dir(std::string_view identifier) {
  std::filesystem::path base;
  if (const char* data = absolute_env("XDG_DATA_HOME")) {
    base = data;
  } else if (const char* home = absolute_env("HOME")) {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    return make_error("unknown path: neither XDG_DATA_HOME nor HOME is set to an absolute folder");
  }
  return base / std::filesystem::path(identifier);
}

}  // namespace tabrivo::platform
