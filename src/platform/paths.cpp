#include "platform/paths.h"

#include <cstdlib>

namespace tabrivo::platform {
namespace {

const char* absolute_env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && v[0] == '/' ? v : nullptr;
}

}  // namespace

std::filesystem::path home_dir() {
  const char* home = absolute_env("HOME");
  return home != nullptr ? std::filesystem::path(home) : std::filesystem::path();
}

std::filesystem::path xdg_base_dir(XdgBase which, const std::filesystem::path& home) {
  struct Base {
    const char* var;
    const char* under_home;
  };
  static constexpr Base kBases[] = {
      {"XDG_DATA_HOME", ".local/share"}, {"XDG_CONFIG_HOME", ".config"}, {"XDG_CACHE_HOME", ".cache"}};
  const Base& base = kBases[static_cast<int>(which)];
  if (const char* v = absolute_env(base.var)) return v;
  return home.empty() ? home : home / base.under_home;
}

Result<std::filesystem::path> app_data_dir(std::string_view identifier) {
  const std::filesystem::path base = xdg_base_dir(XdgBase::Data);
  if (base.empty()) {
    return make_error("unknown path: neither XDG_DATA_HOME nor HOME is set to an absolute folder");
  }
  return base / std::filesystem::path(identifier);
}

Result<std::filesystem::path> app_cache_dir(std::string_view identifier) {
  const std::filesystem::path base = xdg_base_dir(XdgBase::Cache);
  if (base.empty()) {
    return make_error("unknown path: neither XDG_CACHE_HOME nor HOME is set to an absolute folder");
  }
  return base / std::filesystem::path(identifier);
}

}  // namespace tabrivo::platform
