#pragma once
// The built-in configuration, generated from config/ and icons/ at build time.
#include <span>
#include <string_view>

namespace tabrivo::host {

std::string_view app_config_json();                 // config/app.json
std::string_view permissions_json();                // config/permissions.json
std::span<const unsigned char> default_icon_png();  // icons/32x32.png

}  // namespace tabrivo::host
