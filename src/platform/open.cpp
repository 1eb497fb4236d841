/*
 * Passes addresses and local paths to GIO's default-handler launch and turns its GError into the
 * returned status. Each opener ends in open_uri: web addresses pass a scheme check first, while
 * local paths become file URIs and skip that check.
 */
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

Status open_web_address(const std::string& url) {
  // A page must never make the desktop open a local file or another program's
  // scheme: only web addresses go to the default browser.
  gchar* scheme = g_uri_parse_scheme(url.c_str());
  const bool web = scheme != nullptr &&
                   (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0);
  // Built before g_free releases the scheme, because the refusal below still names it; null means
  // the text has no valid scheme.
  std::string named = scheme != nullptr ? std::string(scheme) + ":" : std::string("no scheme");
  g_free(scheme);
  if (!web) return make_error("only http and https addresses can be opened in the browser, not " + named);
  return open_uri(url);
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
