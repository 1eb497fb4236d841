#pragma once
// Where the program keeps its per-user files on this platform.
#include <filesystem>
#include <string_view>

#include "lib/result.h"

namespace tabrivo::platform {

// The application identifier that names the per-user data directory.
inline constexpr std::string_view kAppIdentifier = "com.Pellowen.tabrivo";

// The per-user data directory of the application `identifier`: $XDG_DATA_HOME, or
// ~/.local/share when that is unset or not absolute, joined with the identifier.
// Fails when neither XDG_DATA_HOME nor HOME names an absolute folder. Creates nothing.
Result<std::filesystem::path> app_data_dir(std::string_view identifier = kAppIdentifier);

}  // namespace tabrivo::platform
