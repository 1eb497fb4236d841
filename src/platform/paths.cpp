/*
 * Works out the per-user folders from environment variables and tightens the permissions of a
 * folder tree. The application folders build on xdg_base_dir, where an empty path means that no
 * usable base exists; only the application-level functions turn that into an error.
 */
#include "platform/paths.h"

#include <cstdlib>

namespace tabrivo::platform {
namespace {

// Unset, empty and relative values all give null. The pointer refers to the environment itself, so
// it must be copied before that variable changes.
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
  // Indexed by the enumerator's value, so the rows must keep the order of XdgBase.
  static constexpr Base kBases[] = {
      {"XDG_DATA_HOME", ".local/share"}, {"XDG_CONFIG_HOME", ".config"}, {"XDG_CACHE_HOME", ".cache"}};
  const Base& base = kBases[static_cast<int>(which)];
  if (const char* v = absolute_env(base.var)) return v;
  // Joining onto an empty home would give a relative ".config", which depends on the working
  // directory.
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

void keep_private(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  constexpr fs::perms kFolder = fs::perms::owner_all;
  constexpr fs::perms kFile = fs::perms::owner_read | fs::perms::owner_write;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(dir, ec))) fs::create_directories(dir, ec);
  // A symbolic link at `dir` stops here with its target untouched, and so does a failed creation.
  if (!fs::is_directory(fs::symlink_status(dir, ec))) return;
  // Comes before the walk, so that a folder its owner could not read can be entered.
  fs::permissions(dir, kFolder, ec);
  for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code ignored;
    const fs::file_status st = it->symlink_status(ignored);
    if (fs::is_directory(st)) {
      fs::permissions(it->path(), kFolder, ignored);
    } else if (fs::is_regular_file(st)) {
      fs::permissions(it->path(), kFile, ignored);
    }
  }
}

}  // namespace tabrivo::platform
