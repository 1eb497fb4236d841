/*
 * Saves bytes to a file, opens a web address and opens the log folder, each as a command that
 * replies once. No lock is involved: every handler takes what it needs from the call, does its
 * system work directly and turns the resulting status into the reply.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/os.h"
#include "lib/args.h"
#include "lib/command.h"
#include "platform/open.h"
#include "platform/paths.h"

namespace tabrivo {
namespace {

Error os_error(int err) { return make_error(os_error_text(err)); }

Status write_file(const std::string& path, const std::vector<std::uint8_t>& data) {
  // An existing file is emptied at once, so a write that fails later leaves it short. The mode
  // 0666 is narrowed by the process's umask.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return os_error(errno);
  // The error number is kept in a local, so close() cannot overwrite it.
  const int err = write_all(fd, data.data(), data.size());
  ::close(fd);
  if (err != 0) return os_error(err);
  return ok_status();
}

void save_file_native(CommandCall&& call) {
  Args args(call.inv);
  auto taken = take(call, args.text("path"), args.bytes("data"));
  if (!taken) return;
  const auto& [path, data] = *taken;
  call.reply(to_reply(write_file(path, data)));
}

void open_browser(CommandCall&& call) {
  auto taken = take(call, Args(call.inv).text("url"));
  if (!taken) return;
  call.reply(to_reply(platform::open_web_address(std::get<0>(*taken))));
}

void open_logs_velk(CommandCall&& call) {
  auto dir = platform::app_data_dir(call.app.identifier.empty() ? platform::kAppIdentifier
                                                                : std::string_view(call.app.identifier));
  if (!dir) return call.reply(std::move(dir).take_error());
  const std::filesystem::path logs = *dir / "logs";
  std::error_code ec;
  // symlink_status does not follow a link, so a "logs" link counts as present even when its target
  // is gone, and no folder is created over it.
  const bool exists = std::filesystem::exists(std::filesystem::symlink_status(logs, ec));
  if (!exists) {
    std::filesystem::create_directories(logs, ec);
    if (ec) return call.reply(os_error(ec.value()));
  }
  call.reply(to_reply(platform::open_folder(logs)));
}

constexpr CommandRow kRows[] = {
    {"open_browser", Start::Inline, open_browser},
    {"save_file_native", Start::Inline, save_file_native},
    {"open_logs_velk", Start::Task, open_logs_velk},
};

}  // namespace

std::span<const CommandRow> utility_commands() { return kRows; }

}  // namespace tabrivo
