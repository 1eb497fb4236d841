#pragma once
// Where the program keeps its per-user files on this platform.
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace tabrivo::platform {

// The application identifier that names the per-user data directory.
inline constexpr std::string_view kAppIdentifier = "com.Pellowen.tabrivo";

// $HOME when it names an absolute folder, otherwise empty.
std::filesystem::path home_dir();

enum class XdgBase { Data, Config, Cache };

// $XDG_DATA_HOME, $XDG_CONFIG_HOME or $XDG_CACHE_HOME when it names an absolute
// folder (anything else is ignored, as the XDG base-directory rules ask), otherwise
// `home` joined with .local/share, .config or .cache; empty when `home` is empty.
std::filesystem::path xdg_base_dir(XdgBase which, const std::filesystem::path& home = home_dir());

// The per-user data directory of the application `identifier`: $XDG_DATA_HOME, or
// ~/.local/share when that is unset or not absolute, joined with the identifier.
// Fails when neither XDG_DATA_HOME nor HOME names an absolute folder. Creates nothing.
Result<std::filesystem::path> app_data_dir(std::string_view identifier = kAppIdentifier);

// The per-user cache directory of the application `identifier`: $XDG_CACHE_HOME, or
// ~/.cache when that is unset or not absolute, joined with the identifier. Fails
// like app_data_dir. Creates nothing.
Result<std::filesystem::path> app_cache_dir(std::string_view identifier = kAppIdentifier);

// Makes `dir` (created when missing) and every folder inside it readable by the
// user alone (0700), and every file inside 0600. Symbolic links are not followed;
// what cannot be changed is left as it is.
void keep_private(const std::filesystem::path& dir);

}  // namespace tabrivo::platform
