// Attachments of the issue dialog, fetched with the active Redmine client: handed
// back as Base64 for a preview or a download, or written to a private file and
// given to the desktop's default handler. The key goes only to the configured
// server (RedmineClient::fetch_file refuses any other address).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/os.h"
#include "lib/app_state.h"
#include "lib/args.h"
#include "lib/command.h"
#include "platform/keyring.h"
#include "platform/open.h"
#include "platform/paths.h"
#include "redmine/client.h"

namespace tabrivo {
namespace {

namespace fs = std::filesystem;

// Large enough for any attachment worth viewing here; the whole file is held in
// memory (and as Base64 on its way to the page).
constexpr std::size_t kMaxAttachmentBytes = std::size_t{256} * 1024 * 1024;
constexpr std::size_t kMaxNameBytes = 120;
constexpr std::size_t kMaxExtensionBytes = 16;

struct Request {
  std::string command;
  std::string url;
  std::string filename;
};

Error args_error(const std::string& reason) {
  return make_error("invalid args `args` for command `run_quarn_command`: " + reason);
}

// The sub-command and the members of its `args` JSON text.
Result<Request> read_request(const Invocation& inv) {
  Args args(inv);
  Result<std::string> command = args.text("command");
  if (!command) return std::move(command).take_error();
  Result<std::string> text = args.text("args");
  if (!text) return std::move(text).take_error();
  if (*command != "get_attachment_base64" && *command != "open_attachment_temp") {
    return make_error("unknown attachment command: " + *command);
  }
  json object = json::parse(*text, nullptr, false);
  if (!object.is_object()) return args_error("not the JSON text of an object");
  Request r{std::move(*command), {}, {}};
  auto url = object.find("url");
  if (url == object.end() || !url->is_string()) return args_error("`url` must be a string");
  r.url = url->get<std::string>();
  if (r.command == "open_attachment_temp") {
    auto name = object.find("filename");
    if (name == object.end() || !name->is_string()) return args_error("`filename` must be a string");
    r.filename = name->get<std::string>();
  }
  return r;
}

// The media type of a Content-Type value, without its parameters.
std::string media_type(std::string_view content_type) {
  std::string_view type = content_type.substr(0, content_type.find(';'));
  while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  std::string out;
  for (char c : type) {
    const bool token = std::isalnum(static_cast<unsigned char>(c)) || std::strchr("!#$&^_.+-/", c) != nullptr;
    if (!token) return "application/octet-stream";
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out.find('/') == std::string::npos ? "application/octet-stream" : out;
}

bool safe_name_byte(unsigned char c) {
  return std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == ' ' || c == '(' || c == ')' ||
         c == '+' || c == ',' || c >= 0x80;
}

// A base name that cannot leave our folder, hide itself or name a device: the
// part after the last separator, other bytes as "_", no leading dots, the
// extension kept when the name is shortened.
std::string safe_file_name(std::string_view name) {
  std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string out;
  for (char c : name) out += safe_name_byte(static_cast<unsigned char>(c)) ? c : '_';
  out.erase(0, out.find_first_not_of(". "));
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  if (out.empty()) return "attachment";
  if (out.size() > kMaxNameBytes) {
    std::size_t dot = out.rfind('.');
    std::string ext =
        dot != std::string::npos && out.size() - dot <= kMaxExtensionBytes ? out.substr(dot) : "";
    out = out.substr(0, kMaxNameBytes - ext.size()) + ext;
  }
  return out;
}

Error os_error(const std::string& what, int err) { return make_error(what + ": " + os_error_text(err)); }

// A fresh folder of ours, 0700, for one opened attachment: a file that a viewer
// still shows is never replaced by the next one of the same name.
Result<fs::path> fresh_private_folder() {
  Result<fs::path> cache = platform::app_cache_dir();
  if (!cache) return std::move(cache).take_error();
  const fs::path root = *cache / "attachments";
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) return os_error("cannot create the attachment folder", ec.value());
  struct stat st {};
  if (::lstat(root.c_str(), &st) != 0) return os_error("cannot read the attachment folder", errno);
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    return make_error("the attachment folder is not a folder of ours");
  }
  if ((st.st_mode & 0777) != 0700 && ::chmod(root.c_str(), 0700) != 0) {
    return os_error("cannot protect the attachment folder", errno);
  }
  std::string templ = (root / "XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) return os_error("cannot create the attachment folder", errno);
  return fs::path(templ);
}

// Writes the whole file, owner-only, refusing to follow or reuse any existing name.
Status write_private_file(const fs::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return os_error("cannot create the attachment file", errno);
  if (const int err = write_all(fd, bytes.data(), bytes.size()); err != 0) {
    ::close(fd);
    ::unlink(path.c_str());
    return os_error("cannot write the attachment file", err);
  }
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(path.c_str());
    return os_error("cannot write the attachment file", err);
  }
  return ok_status();
}

// The reply the dialog reads for a Base64 request: a JSON text, not an object.
json envelope(bool success, json data, const std::string& error) {
  json o = {{"success", success}, {"data", std::move(data)}, {"error", error}};
  return o.dump();
}

json base64_reply(Result<HttpResponse>&& file) {
  if (!file) return envelope(false, nullptr, file.error());
  return envelope(true,
                  {{"mime", media_type(file->content_type)}, {"base64", keyring::to_base64(file->body)}}, "");
}

Result<json> open_reply(Result<HttpResponse>&& file, const std::string& filename) {
  if (!file) return std::move(file).take_error();
  Result<fs::path> folder = fresh_private_folder();
  if (!folder) return std::move(folder).take_error();
  const fs::path path = *folder / safe_file_name(filename);
  Status written = write_private_file(path, file->body);
  if (!written) return std::move(written).take_error();
  Status opened = platform::open_file(path);
  if (!opened) return std::move(opened).take_error();
  return json(nullptr);
}

void run_quarn_command(CommandCall&& call) {
  Result<Request> request = read_request(call.inv);
  if (!request) return call.reply(std::move(request).take_error());
  std::shared_ptr<AppState> state = call.state;
  state->redmine.lock(
      [call = std::move(call), request = std::move(*request)](std::optional<RedmineClient>& slot) mutable {
        Result<HttpResponse> file = slot ? slot->fetch_file(request.url, kMaxAttachmentBytes)
                                         : Result<HttpResponse>(make_error("Redmine client not configured"));
        if (request.command == "get_attachment_base64") return call.reply(base64_reply(std::move(file)));
        call.reply(open_reply(std::move(file), request.filename));
      });
}

constexpr CommandRow kRows[] = {
    {"run_quarn_command", Start::Task, run_quarn_command},
};

}  // namespace

std::span<const CommandRow> attachment_commands() { return kRows; }

}  // namespace tabrivo
