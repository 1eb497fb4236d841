#pragma once
// The start-up record: identity, the one window, the default icon, the embedded
// front-end and the host-command permissions. Built once by build_app_context from
// the constants of config/, read-only afterwards.
#include <optional>
#include <string>
#include <vector>

#include "host/assets.h"
#include "host/host.h"
#include "host/permissions.h"

namespace tabrivo::host {

// The window record; option names follow config/app.json.
struct WindowConfig {
  std::string label;
  std::string title;
  std::string url;  // an application page, e.g. "index.html"
  double width = 800;
  double height = 600;
  bool create = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
  bool center = false;
  bool fullscreen = false;
  bool maximized = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool zoom_hotkeys = false;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::optional<std::string> csp;  // none
  std::string dev_url;
  std::string frontend_dist;
  std::vector<std::string> bundle_icons;
};

struct PackageInfo {
  std::string name;
  std::string version;
};

// 8-bit RGBA, row by row.
struct Icon {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;
};

struct AppContext {
  AppConfig config;
  PackageInfo package;
  Icon default_icon;
  AssetProvider assets;
  CommandPermissionTable permissions;

  // The window with this label; nullptr when none.
  const WindowConfig* window(std::string_view label) const;
};

// The URL scheme and host of the application origin ("tabrivo://localhost").
inline constexpr const char* kAppScheme = "tabrivo";
inline constexpr const char* kAppOrigin = "tabrivo://localhost";

// The address of an application page as the web view loads it:
// "index.html" → "tabrivo://localhost/index.html".
std::string app_url(std::string_view page);

}  // namespace tabrivo::host
