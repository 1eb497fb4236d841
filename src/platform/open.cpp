#include "platform/open.h"

#include <gio/gio.h>

namespace tabrivo::platform {

Status open_uri(const std::string& uri) {
  GError* err = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &err)) return ok_status();
  std::string text = err != nullptr ? err->message : "the URI could not be opened";
  g_clear_error(&err);
  return make_error(std::move(text));
}

namespace {

Status open_path(const std::filesystem::path& path) {
  GError* err = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &err);
  if (uri == nullptr) {
    std::string text = err != nullptr ? err->message : "the path cannot be written as a URI";
    g_clear_error(&err);
    return make_error(std::move(text));
  }
  Status st = open_uri(uri);
  g_free(uri);
  return st;
}

}  // namespace

Status open_folder(const std::filesystem::path& path) { return open_path(path); }

Status open_file(const std::filesystem::path& path) { return open_path(path); }

}  // namespace tabrivo::platform
