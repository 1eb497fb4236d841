/*
 * Builds the application context from the built-in configuration, permission table, icon and
 * assets. JSON is read into plain records, where `at` marks a required key and `value` or `find`
 * an optional one. A failed step throws, so the caller gets a complete context or none.
 */
#include "host/context.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <stdexcept>

#include "host/config_data.h"

namespace tabrivo::host {
namespace {

json parse_or_throw(std::string_view text, const char* what) {
  // Parsing without exceptions lets one error, naming the document, cover both bad syntax and a
  // top level that is not an object.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object())
    throw std::runtime_error(std::string(what) + " is not a JSON object");
  return doc;
}

WindowConfig window_from(const json& w) {
  WindowConfig c;
  c.label = w.at("label").get<std::string>();
  c.title = w.at("title").get<std::string>();
  c.url = w.value("url", std::string("index.html"));
  // The field's current value is passed as the fallback, so the defaults stay in WindowConfig
  // alone. A key that is present with an incompatible type still throws.
  c.width = w.value("width", c.width);
  c.height = w.value("height", c.height);
  c.create = w.value("create", c.create);
  c.resizable = w.value("resizable", c.resizable);
  c.maximizable = w.value("maximizable", c.maximizable);
  c.minimizable = w.value("minimizable", c.minimizable);
  c.closable = w.value("closable", c.closable);
  c.decorations = w.value("decorations", c.decorations);
  c.visible = w.value("visible", c.visible);
  c.focus = w.value("focus", c.focus);
  c.center = w.value("center", c.center);
  c.fullscreen = w.value("fullscreen", c.fullscreen);
  c.maximized = w.value("maximized", c.maximized);
  c.always_on_top = w.value("alwaysOnTop", c.always_on_top);
  c.skip_taskbar = w.value("skipTaskbar", c.skip_taskbar);
  c.zoom_hotkeys = w.value("zoomHotkeysEnabled", c.zoom_hotkeys);
  return c;
}

AppConfig config_from(const json& doc) {
  AppConfig c;
  c.product_name = doc.at("productName").get<std::string>();
  c.version = doc.at("version").get<std::string>();
  c.identifier = doc.at("identifier").get<std::string>();
  const json& app = doc.at("app");
  // `windows` must exist but may be empty, and the configured order is kept.
  for (const auto& w : app.at("windows")) c.windows.push_back(window_from(w));
  if (auto s = app.find("security"); s != app.end()) {
    // A `csp` that is not a string, such as null, leaves the field at its default.
    if (auto csp = s->find("csp"); csp != s->end() && csp->is_string()) c.csp = csp->get<std::string>();
  }
  if (auto b = doc.find("build"); b != doc.end()) {
    c.dev_url = b->value("devUrl", std::string());
    c.frontend_dist = b->value("frontendDist", std::string());
  }
  if (auto b = doc.find("bundle"); b != doc.end()) {
    for (const auto& i : b->value("icon", json::array())) c.bundle_icons.push_back(i.get<std::string>());
  }
  return c;
}

Icon decode_icon(std::span<const unsigned char> png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) throw std::runtime_error("no PNG loader for the window icon");
  GError* err = nullptr;
  // Closing finishes the decoding, so the image is used only after both calls succeed. A failed
  // write has already closed the loader, which is why the close can be skipped.
  const bool fed =
      gdk_pixbuf_loader_write(loader, png.data(), png.size(), &err) && gdk_pixbuf_loader_close(loader, &err);
  // The pixbuf belongs to the loader, so the loader is released only after the pixels are copied
  // or the image is refused.
  GdkPixbuf* pb = fed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  g_clear_error(&err);
  if (pb == nullptr || !gdk_pixbuf_get_has_alpha(pb) || gdk_pixbuf_get_bits_per_sample(pb) != 8 ||
      gdk_pixbuf_get_n_channels(pb) != 4) {
    g_object_unref(loader);
    throw std::runtime_error("the window icon is not an 8-bit RGBA PNG");
  }
  Icon icon;
  icon.width = gdk_pixbuf_get_width(pb);
  icon.height = gdk_pixbuf_get_height(pb);
  const int stride = gdk_pixbuf_get_rowstride(pb);
  const guchar* px = gdk_pixbuf_read_pixels(pb);
  icon.rgba.reserve(static_cast<std::size_t>(icon.width) * icon.height * 4);
  // Rows are copied one by one because the stride may include padding. A 32-pixel row contributes
  // 128 bytes even if the stride is larger, so a 32x32 icon ends up as 4096 bytes.
  for (int y = 0; y < icon.height; ++y) {
    const guchar* row = px + static_cast<std::ptrdiff_t>(y) * stride;
    icon.rgba.insert(icon.rgba.end(), row, row + static_cast<std::ptrdiff_t>(icon.width) * 4);
  }
  g_object_unref(loader);
  return icon;
}

}  // namespace

const WindowConfig* AppContext::window(std::string_view label) const {
  // The first window with the label wins. The pointer refers into `config.windows`, so it is valid
  // only while the context lives and that list is unchanged.
  for (const auto& w : config.windows)
    if (w.label == label) return &w;
  return nullptr;
}

std::string app_url(std::string_view page) {
  // Leading slashes are dropped so that exactly one follows the origin: "index.html" and
  // "/index.html" give the same URL, and an empty page gives the root.
  std::string url = std::string(kAppOrigin) + "/";
  while (page.starts_with('/')) page.remove_prefix(1);
  return url + std::string(page);
}

std::unique_ptr<AppContext> build_app_context(EmbeddedAssetSet assets) {
  AppConfig config = config_from(parse_or_throw(app_config_json(), "config/app.json"));
  // Copies the name and version now, because `config` is moved into the context at the end.
  PackageInfo package{config.product_name, config.version};
  auto table =
      CommandPermissionTable::from_json(parse_or_throw(permissions_json(), "config/permissions.json"));
  if (!table) throw std::runtime_error(table.error());
  for (const auto& [key, grants] : table->allowed) {
    for (const auto& g : grants) {
      // A grant without a window stops start-up, and the message carries its key.
      if (g.windows.empty()) throw std::runtime_error("the grant of " + key + " names no window");
    }
  }
  Icon icon = decode_icon(default_icon_png());
  // Brace-initialised in place: the record is not movable, and clang 14 (the linter's
  // parser) has no make_unique for aggregates.
  // NOLINTNEXTLINE(modernize-make-unique)
  return std::unique_ptr<AppContext>(new AppContext{std::move(config), std::move(package), std::move(icon),
                                                    AssetProvider(assets), std::move(table).value()});
}

}  // namespace tabrivo::host
