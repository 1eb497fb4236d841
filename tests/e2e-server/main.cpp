// The loopback test server of the browser tests: the same embedded assets and the same
// command routing as the window (dispatcher, permission check, file-system scope), over
// HTTP on 127.0.0.1. POST /invoke takes a bridge request text and answers the reply text.
//
//   tabrivo_test_server [--port N | N] [--save-dialog-answer PATH]
//
// Prints the port it listens on as the first line of standard output. The save dialog's
// stand-in answers PATH (or "cancelled" when none is given); message dialogs are accepted;
// opened URLs are written to standard error as "open_url: URL".
#include <libsoup/soup.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "base/runtime.h"
#include "host/bridge.h"
#include "host/context.h"
#include "lib/app.h"
#include "lib/command.h"
#include "platform/paths.h"

namespace tabrivo {
namespace {

class StandInPlatform final : public host::HostPlatform {
 public:
  explicit StandInPlatform(std::optional<std::string> answer) : answer_(std::move(answer)) {}
  void save_dialog(SaveDialog, std::function<void(Result<std::optional<std::string>>)> done) override {
    done(answer_);
  }
  void message_dialog(MessageDialog, std::function<void(bool)> done) override { done(true); }
  Status open_url(const std::string& url) override {
    std::cerr << "open_url: " << url << std::endl;
    return ok_status();
  }

 private:
  std::optional<std::string> answer_;
};

class HeadlessApp final : public host::App {
 public:
  HeadlessApp(Runtime& runtime, host::CommandRouter& router, std::string identifier)
      : runtime_(runtime), router_(router), identifier_(std::move(identifier)) {}
  Result<std::filesystem::path> app_data_dir() const override { return platform::app_data_dir(identifier_); }
  asio::any_io_executor runtime() const override { return runtime_.executor(); }
  void manage(std::shared_ptr<AppState> state) override { router_.set_state(std::move(state)); }

 private:
  Runtime& runtime_;
  host::CommandRouter& router_;
  std::string identifier_;
};

struct Server {
  const host::AppContext* context;
  host::CommandRouter* router;
};

void respond(SoupServerMessage* msg, guint status, std::string_view type, std::string_view body) {
  soup_server_message_set_status(msg, status, nullptr);
  soup_server_message_set_response(msg, std::string(type).c_str(), SOUP_MEMORY_COPY, body.data(),
                                   body.size());
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  soup_message_headers_replace(headers, "Cache-Control", "no-cache");
  // The window's policy, so browser tests run the page under the same rules.
  soup_message_headers_replace(headers, "Content-Security-Policy", host::kContentSecurityPolicy);
}

void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data) {
  auto* s = static_cast<Server*>(data);
  const std::string_view method = soup_server_message_get_method(msg);
  if (std::string_view(path) == "/invoke") {
    if (method != "POST") return respond(msg, 405, "text/plain", "POST only");
    SoupMessageBody* body = soup_server_message_get_request_body(msg);
    auto inv = host::parse_request(std::string_view(body->data != nullptr ? body->data : "", body->length));
    if (!inv) return respond(msg, 200, "application/json", host::reply_text(std::move(inv).take_error()));
    soup_server_message_pause(msg);
    g_object_ref(msg);
    inv->reply = host::main_thread_reply([msg](const std::string& text) {
      respond(msg, 200, "application/json", text);
      soup_server_message_unpause(msg);
      g_object_unref(msg);
    });
    s->router->serve(std::move(inv).value());
    return;
  }
  if (method != "GET" && method != "HEAD") return respond(msg, 405, "text/plain", "GET only");
  auto asset = s->context->assets.get(path);
  if (!asset) return respond(msg, 500, "text/plain", asset.error());
  if (!asset->has_value()) return respond(msg, 404, "text/plain", "Not Found");
  respond(msg, 200, (*asset)->mime_type, (*asset)->bytes);
}

int serve(int argc, char** argv) {
  guint port = 0;
  std::optional<std::string> answer;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--save-dialog-answer" && i + 1 < argc) {
      answer = argv[++i];
    } else if (a == "--port" && i + 1 < argc) {
      port = static_cast<guint>(std::strtoul(argv[++i], nullptr, 10));
    } else if (!a.empty() && a.find_first_not_of("0123456789") == std::string::npos) {
      port = static_cast<guint>(std::strtoul(a.c_str(), nullptr, 10));
    } else {
      std::cerr << "usage: tabrivo_test_server [--port N | N] [--save-dialog-answer PATH]\n";
      return 2;
    }
  }

  auto context = host::build_app_context(embedded_asset_set());
  Runtime runtime;
  StandInPlatform platform(answer);
  host::CommandRouter router(*context,
                             {host::Plugin::FileSystem, host::Plugin::Dialogs, host::Plugin::Opener},
                             dispatch_command, platform, runtime.executor());
  HeadlessApp app(runtime, router, context->config.identifier);
  setup(app);  // the window's own setup hook: data folder, database, state, logging

  Server s{context.get(), &router};
  SoupServer* server = SOUP_SERVER(g_object_new(SOUP_TYPE_SERVER, nullptr));
  soup_server_add_handler(server, nullptr, handle, &s, nullptr);
  GError* err = nullptr;
  if (!soup_server_listen_local(server, port, SOUP_SERVER_LISTEN_IPV4_ONLY, &err)) {
    std::cerr << "tabrivo_test_server: cannot listen: " << (err != nullptr ? err->message : "?") << "\n";
    return 1;
  }
  GSList* uris = soup_server_get_uris(server);
  const int bound = uris != nullptr ? g_uri_get_port(static_cast<GUri*>(uris->data)) : -1;
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  std::cout << bound << std::endl;

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
  return 0;
}

}  // namespace
}  // namespace tabrivo

int main(int argc, char** argv) { return tabrivo::serve(argc, argv); }
