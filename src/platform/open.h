#pragma once
// Handing a URL or a folder to the desktop's default handler (GIO), never to a shell.
#include <filesystem>
#include <string>

#include "base/result.h"

namespace tabrivo::platform {

// Opens `uri` with the default handler of its scheme (the browser for http and
// https) without waiting for it. The failure text is GIO's description.
Status open_uri(const std::string& uri);
// The same for an http or https address only; any other scheme is refused.
Status open_web_address(const std::string& url);

// Shows the folder at `path` in the default file browser.
Status open_folder(const std::filesystem::path& path);

// Opens the file at `path` with the default handler of its type.
Status open_file(const std::filesystem::path& path);

}  // namespace tabrivo::platform
