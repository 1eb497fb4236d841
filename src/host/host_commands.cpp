/*
 * Carries out the host commands that have an implementation here: app identity, dialogs, the file
 * write and opening a URL. A command is looked up by its full name in kRows, and the function
 * found there takes over the HostCall, checks its arguments and answers through the call's reply.
 * A failed check answers with an error text and returns at once, before a dialog opens, a file is
 * touched or a URL is handed on. Dialogs and file writes answer later, from a callback or a posted
 * task that has taken the reply with it. A path chosen in the save dialog is admitted to the file
 * scope, which fs_write_file consults.
 */
#include "host/host_commands.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <array>
#include <asio/post.hpp>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/os.h"

namespace tabrivo::host {
namespace {

// Key title of plugin:dialog|save with the reason "expected a string" gives: invalid args `title`
// for command `plugin:dialog|save`: expected a string.
Error bad_args(const HostCall& c, std::string_view key, std::string_view reason) {
  return make_error("invalid args `" + std::string(key) + "` for command `" + c.inv.cmd +
                    "`: " + std::string(reason));
}

// Points into the call's own payload, so the result is good only while c.inv.payload stays in
// place. A raw byte body, a payload that is no object, a missing key and an explicit null all come
// back as nullptr, so callers need a single test for "not given".
const json* arg(const HostCall& c, const char* key) {
  const json* obj = std::get_if<json>(&c.inv.payload);
  if (obj == nullptr || !obj->is_object()) return nullptr;
  const auto it = obj->find(key);
  return it == obj->end() || it->is_null() ? nullptr : &*it;
}

// An optional text member of `obj`; an error for another kind.
Result<std::optional<std::string>> opt_text(const HostCall& c, const json& obj, const char* key) {
  // Two layers come back: the Result tells whether the kind was right, the optional inside it
  // whether a text was given. Absent and null count as success with an empty optional; an empty
  // text stays a text.
  const auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return bad_args(c, key, "expected a string");
  return std::optional<std::string>(it->get<std::string>());
}

// --- app ---

void app_name(HostCall&& c) { c.reply(json(c.host.context().package.name)); }
void app_version(HostCall&& c) { c.reply(json(c.host.context().package.version)); }
void app_identifier(HostCall&& c) { c.reply(json(c.host.context().config.identifier)); }
void host_version(HostCall&& c) {
  // These calls report the WebKitGTK library loaded at run time, which can be newer than the
  // headers the program was built against.
  c.reply(json("WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
               std::to_string(webkit_get_minor_version()) + "." +
               std::to_string(webkit_get_micro_version())));
}

// --- dialog ---

Result<HostPlatform::SaveDialog> save_options(const HostCall& c) {
  // A default SaveDialog is already a valid answer, so a call without options opens a plain
  // dialog. Options of the wrong kind are refused rather than ignored.
  HostPlatform::SaveDialog d;
  const json* opts = arg(c, "options");
  if (opts == nullptr) return d;
  if (!opts->is_object()) return bad_args(c, "options", "expected an object");
  auto title = opt_text(c, *opts, "title");
  if (!title) return std::move(title).take_error();
  auto path = opt_text(c, *opts, "defaultPath");
  if (!path) return std::move(path).take_error();
  d.title = *title;
  d.default_path = *path;
  if (const auto f = opts->find("filters"); f != opts->end() && !f->is_null()) {
    if (!f->is_array()) return bad_args(c, "filters", "expected a list");
    for (const auto& e : *f) {
      HostPlatform::FileFilter filter;
      // On an entry that is no object both iterators are set to end(); the test below checks
      // is_object first and so never reads through them.
      const auto name = e.is_object() ? e.find("name") : e.end();
      const auto exts = e.is_object() ? e.find("extensions") : e.end();
      if (!e.is_object() || name == e.end() || !name->is_string() || exts == e.end() || !exts->is_array()) {
        return bad_args(c, "filters", "each filter needs a `name` and a list of `extensions`");
      }
      filter.name = name->get<std::string>();
      for (const auto& x : *exts) {
        if (!x.is_string()) return bad_args(c, "filters", "extensions are strings");
        filter.extensions.push_back(x.get<std::string>());
      }
      d.filters.push_back(std::move(filter));
    }
  }
  return d;
}

void dialog_save(HostCall&& c) {
  auto opts = save_options(c);
  if (!opts) return c.reply(std::move(opts).take_error());
  CommandRouter* host = &c.host;
  // The reply is moved out only after the options have passed, because the error exit above still
  // answers through c. The callback may run after this function has returned, so it holds the
  // router's address and the reply and nothing of c.
  auto reply = std::move(c.inv.reply);
  host->platform().save_dialog(std::move(opts).value(),
                               [host, reply](Result<std::optional<std::string>> chosen) {
                                 if (!chosen) return reply(std::move(chosen).take_error());
                                 // Three outcomes reach the page: an error, null when no path was
                                 // chosen, or the path as text.
                                 if (!chosen->has_value()) return reply(json(nullptr));
                                 // Admitted before the page hears of it, so its write may follow at once.
                                 host->fs().admit(**chosen);
                                 reply(json(**chosen));
                               });
}

// The shared body of message, ask and confirm. With answers set the page gets true or false;
// without it the page gets null once the dialog is done, whichever way it was closed.
void message_like(HostCall&& c, HostPlatform::Buttons buttons, bool answers) {
  HostPlatform::MessageDialog d;
  d.buttons = buttons;
  const json* message = arg(c, "message");
  if (message == nullptr) return c.reply(bad_args(c, "message", "missing required key message"));
  if (!message->is_string()) return c.reply(bad_args(c, "message", "expected a string"));
  d.message = message->get<std::string>();
  const json empty = json::object();
  const json& obj = std::get_if<json>(&c.inv.payload) ? std::get<json>(c.inv.payload) : empty;
  // Each key is paired with the field it fills. A label left out stays an empty optional in the
  // dialog record, and the first one of the wrong kind ends the call before anything is shown.
  for (auto [key, into] : {std::pair{"title", &d.title}, std::pair{"okButtonLabel", &d.ok_label},
                           std::pair{"cancelButtonLabel", &d.cancel_label}}) {
    auto v = opt_text(c, obj, key);
    if (!v) return c.reply(std::move(v).take_error());
    *into = *v;
  }
  auto kind = opt_text(c, obj, "kind");
  if (!kind) return c.reply(std::move(kind).take_error());
  // An absent kind, or a text other than these two, leaves the record's default kind in place.
  if (*kind == "warning") d.kind = HostPlatform::Kind::Warning;
  if (*kind == "error") d.kind = HostPlatform::Kind::Error;
  auto reply = std::move(c.inv.reply);
  c.host.platform().message_dialog(
      std::move(d), [reply, answers](bool accepted) { reply(answers ? json(accepted) : json(nullptr)); });
}

void dialog_message(HostCall&& c) { message_like(std::move(c), HostPlatform::Buttons::Ok, false); }
void dialog_ask(HostCall&& c) { message_like(std::move(c), HostPlatform::Buttons::YesNo, true); }
void dialog_confirm(HostCall&& c) { message_like(std::move(c), HostPlatform::Buttons::OkCancel, true); }

// --- fs ---

struct WriteOptions {
  // The defaults create a missing file and replace the contents of an existing one.
  bool append = false;
  bool create = true;
  bool create_new = false;
};

// The request body holds the file's bytes, so the options travel as JSON text in a header. No
// header, an empty one and the text null all mean the defaults.
Result<WriteOptions> write_options(const HostCall& c) {
  WriteOptions o;
  const auto it = c.inv.headers.find("options");
  if (it == c.inv.headers.end() || it->second.empty()) return o;
  // The false turns exceptions off: broken JSON yields a discarded value, which the test two lines
  // down turns into an ordinary error answer.
  const json doc = json::parse(it->second, nullptr, false);
  if (doc.is_null()) return o;
  if (doc.is_discarded() || !doc.is_object()) return bad_args(c, "options", "expected a JSON object");
  for (auto [key, into] : {std::pair{"append", &o.append}, std::pair{"create", &o.create},
                           std::pair{"createNew", &o.create_new}}) {
    const auto v = doc.find(key);
    if (v == doc.end() || v->is_null()) continue;
    if (!v->is_boolean()) return bad_args(c, key, "expected a boolean");
    *into = v->get<bool>();
  }
  // Only a baseDir with a value is refused; null passes as if it were absent.
  if (const auto base = doc.find("baseDir"); base != doc.end() && !base->is_null()) {
    return bad_args(c, "baseDir", "relative paths are not supported; send an absolute path");
  }
  return o;
}

// Opens, writes and closes in one go, and an error at any of the three steps becomes the command's
// answer. With append set, existing contents stay and the bytes go to the end; otherwise the file
// is cut to zero length on opening.
Status write_whole(const std::string& path, const std::string& bytes, WriteOptions o) {
  int flags = O_WRONLY | O_CLOEXEC | (o.append ? O_APPEND : O_TRUNC);
  // create_new brings O_CREAT with it even when create is false. Together with O_EXCL the open
  // then fails if the path already exists, instead of overwriting it.
  if (o.create || o.create_new) flags |= O_CREAT;
  if (o.create_new) flags |= O_EXCL;
  const int fd = ::open(path.c_str(), flags, 0666);
  // Takes the error number as an argument, so that it is read before building the text or closing
  // the file can change errno.
  auto failure = [&path](int err) {
    return make_error("failed to write " + path + ": " + std::strerror(err));
  };
  if (fd < 0) return failure(errno);
  if (const int err = write_all(fd, bytes.data(), bytes.size()); err != 0) {
    ::close(fd);
    return failure(err);
  }
  // Some file systems report a failed write only at close, so its result counts as part of the
  // write.
  if (::close(fd) != 0) return failure(errno);
  return ok_status();
}

// All checks are done here and answer at once; only the disk work is posted, so a large or slow
// write does not hold up the calling thread.
void fs_write_file(HostCall&& c) {
  auto* body = std::get_if<BytesPayload>(&c.inv.payload);
  if (body == nullptr) {
    return c.reply(bad_args(c, "data", "the file's bytes must be the request body"));
  }
  const auto header = c.inv.headers.find("path");
  if (header == c.inv.headers.end()) return c.reply(bad_args(c, "path", "missing required header path"));
  // The path arrives percent-encoded: /tmp/a%20b becomes /tmp/a b. GLib returns null for a
  // malformed escape, and otherwise a new string that is copied and freed here.
  char* decoded = g_uri_unescape_string(header->second.c_str(), nullptr);
  if (decoded == nullptr) return c.reply(bad_args(c, "path", "not a percent-encoded path"));
  std::string path(decoded);
  g_free(decoded);
  auto opts = write_options(c);
  if (!opts) return c.reply(std::move(opts).take_error());
  // The scope is asked about the decoded path. A yes also means the path is absolute, because
  // allows refuses whatever normal_absolute cannot handle; that is why the result can be
  // dereferenced below without a test.
  if (!c.host.fs().allows(path, c.scope)) return c.reply(make_error(forbidden_path(path)));
  // The task owns all it needs: the normalized path, the same form that allows compared, and the
  // bytes and reply moved out of c. After this statement c can no longer answer.
  asio::post(c.host.file_writes(), [path = *normal_absolute(path), bytes = std::move(body->bytes), o = *opts,
                                    reply = std::move(c.inv.reply)] {
    Status st = write_whole(path, bytes, o);
    reply(st ? Result<json>(json(nullptr)) : Result<json>(std::move(st).take_error()));
  });
}

// --- opener ---

void opener_open_url(HostCall&& c) {
  const json* url = arg(c, "url");
  if (url == nullptr) return c.reply(bad_args(c, "url", "missing required key url"));
  if (!url->is_string()) return c.reply(bad_args(c, "url", "expected a string"));
  // Refused rather than ignored, so the page does not believe its chosen program was used.
  if (arg(c, "with") != nullptr) {
    return c.reply(bad_args(c, "with", "opening with a named program is not supported on this platform"));
  }
  const auto& text = url->get_ref<const std::string&>();
  // Two conditions must hold: the text parses as an absolute URI, so one without a scheme fails,
  // and the call's scope allows it.
  if (!g_uri_is_valid(text.c_str(), G_URI_FLAGS_NONE, nullptr) || !url_in_scope(c.scope, text)) {
    return c.reply(make_error("Not allowed to open url " + text));
  }
  Status st = c.host.platform().open_url(text);
  c.reply(st ? Result<json>(json(nullptr)) : Result<json>(std::move(st).take_error()));
}

// Plain function pointers keep the table a compile-time constant.
struct Row {
  std::string_view name;
  HostCommandFn fn;
};

// The array size is written out, so a new row needs the 10 raised as well. Names must match what
// the page sends in full, prefix and bar included.
constexpr std::array<Row, 10> kRows{{
    {"plugin:app|name", app_name},
    {"plugin:app|version", app_version},
    {"plugin:app|identifier", app_identifier},
    {"plugin:app|host_version", host_version},
    {"plugin:dialog|save", dialog_save},
    {"plugin:dialog|message", dialog_message},
    {"plugin:dialog|ask", dialog_ask},
    {"plugin:dialog|confirm", dialog_confirm},
    {"plugin:fs|write_file", fs_write_file},
    {"plugin:opener|open_url", opener_open_url},
}};

}  // namespace

// A caller must test for nullptr before calling the result.
HostCommandFn find_host_command(std::string_view name) {
  for (const Row& r : kRows)
    if (r.name == name) return r.fn;
  return nullptr;
}

// The views refer to string literals, so they stay valid for the whole run.
std::vector<std::string_view> implemented_host_commands() {
  std::vector<std::string_view> out;
  for (const Row& r : kRows) out.push_back(r.name);
  return out;
}

std::string not_supported(std::string_view command) {
  return "Command " + std::string(command) + " is not supported on this platform";
}

}  // namespace tabrivo::host
