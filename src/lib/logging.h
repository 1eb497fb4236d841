#pragma once
// The two log sinks: the terminal (Info; Error records to stderr, the rest to
// stdout) and the log file (Debug, emptied at every start). Each record is one line:
// "HH:MM:SS [LEVEL] message" in UTC, with "(thread) target: " before the message on
// Debug lines.
#include <spdlog/common.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tabrivo::logging {

// One record as both sinks write it, line feed included.
std::string format_line(spdlog::level::level_enum level, std::chrono::system_clock::time_point time,
                        std::size_t thread, std::string_view target, std::string_view message);

// Opens `log_file` for writing (created, or truncated when present), sets up both
// sinks and installs them as the process's logging facility. Fails only when the
// file cannot be opened; a second installation is refused without a failure.
Status install(const std::filesystem::path& log_file);

// Hands one record to the installed sinks; dropped while none are installed.
void emit(spdlog::level::level_enum level, std::string_view target, std::string_view message);

// Sends GLib, GTK and WebKit records to the sinks from now on (the domain becomes
// the target). Call once, before the toolkit starts.
void route_glib_records();

}  // namespace tabrivo::logging
