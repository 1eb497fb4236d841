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
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return os_error(errno);
  const int err = write_all(fd, data.data(), data.size());
  ::close(fd);
  if (err != 0) return os_error(err);
  return ok_status();
}

void save_file_native(CommandCall&& call) {
  Args args(call.inv);
  auto path = args.text("path");
  if (!path) return call.reply(std::move(path).take_error());
  auto data = args.bytes("data");
  if (!data) return call.reply(std::move(data).take_error());
  Status st = write_file(*path, *data);
  if (!st) return call.reply(std::move(st).take_error());
  call.reply(json(nullptr));
}

void open_browser(CommandCall&& call) {
  Args args(call.inv);
  auto url = args.text("url");
  if (!url) return call.reply(std::move(url).take_error());
  Status st = platform::open_uri(*url);
  if (!st) return call.reply(std::move(st).take_error());
  call.reply(json(nullptr));
}

void open_logs_velk(CommandCall&& call) {
  auto dir = platform::app_data_dir(call.app.identifier.empty() ? platform::kAppIdentifier
                                                                : std::string_view(call.app.identifier));
  if (!dir) return call.reply(std::move(dir).take_error());
  const std::filesystem::path logs = *dir / "logs";
  std::error_code ec;
  const bool exists = std::filesystem::exists(std::filesystem::symlink_status(logs, ec));
  if (!exists) {
    std::filesystem::create_directories(logs, ec);
    if (ec) return call.reply(os_error(ec.value()));
  }
  Status st = platform::open_folder(logs);
  if (!st) return call.reply(std::move(st).take_error());
  call.reply(json(nullptr));
}

constexpr CommandRow kRows[] = {
    {"open_browser", Start::Inline, open_browser},
    {"save_file_native", Start::Inline, save_file_native},
    {"open_logs_velk", Start::Task, open_logs_velk},
};

}  // namespace

std::span<const CommandRow> utility_commands() { return kRows; }

}  // namespace tabrivo
