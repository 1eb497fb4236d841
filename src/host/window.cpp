// The GTK 3 + WebKitGTK 4.1 host: the window "main", its web view on the application
// origin, the command bridge and the native dialogs.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <asio/post.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "base/runtime.h"
#include "base/text.h"
#include "host/bridge.h"
#include "host/context.h"
#include "host/host.h"
#include "host/page_replies.h"
#include "host/single_instance.h"
#include "platform/gpu.h"
#include "platform/open.h"
#include "platform/paths.h"

namespace tabrivo::host {
namespace {

// A click that no page handler cancelled, with the primary button and neither Meta nor
// Alt, on a link that opens a new window (target "_blank", or Ctrl/Shift held) to an
// http, https, mailto or tel address goes to the default handler instead.
constexpr const char* kLinkClickScript = R"js((() => {
  const schemes = new Set(["http:", "https:", "mailto:", "tel:"]);
  window.addEventListener("click", (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    const link = e.target instanceof Element ? e.target.closest("a[href]") : null;
    if (!link || !(link.target === "_blank" || e.ctrlKey || e.shiftKey)) return;
    let url;
    try { url = new URL(link.href, document.baseURI); } catch { return; }
    if (!schemes.has(url.protocol)) return;
    e.preventDefault();
    window.webkit.messageHandlers.tabrivo.postMessage(
      JSON.stringify({ cmd: "plugin:opener|open_url", args: { url: url.href } }));
  });
})();)js";

// Looks for the exact argument "--automation" in the kernel's copy of the command line, where a
// zero byte ends each argument. For "app\0--automation\0" start is 3 and end is 16, so the 12
// characters from index 4 are compared. When the file cannot be read the text is empty and the
// answer is false.
bool started_for_automation() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t start = all.find('\0');  // skip the program name
  // The last zero byte has nothing after it, so start + 1 reaches the size and the loop ends
  // there.
  while (start != std::string::npos && start + 1 < all.size()) {
    const std::size_t end = all.find('\0', start + 1);
    if (all.compare(start + 1, end - start - 1, "--automation") == 0) return true;
    start = end;
  }
  return false;
}

// The length of a script string in UTF-16 units, read without converting the string.
double script_string_length(JSCValue* string) {
  JSCValue* length_of = jsc_context_evaluate(jsc_value_get_context(string), "(s) => s.length", -1);
  JSCValue* length = jsc_value_function_call(length_of, JSC_TYPE_VALUE, string, G_TYPE_NONE);
  // A result that is no number counts as 0, which passes the first size check in on_message and
  // leaves the decision to the byte count taken after the conversion.
  const double n = jsc_value_is_number(length) ? jsc_value_to_double(length) : 0;
  g_object_unref(length);
  g_object_unref(length_of);
  return n;
}

bool is_app_uri(const char* uri) {
  if (uri == nullptr) return false;
  const std::string_view u(uri);
  const std::string_view origin(kAppOrigin);
  return u.starts_with(origin) && (u.size() == origin.size() || u[origin.size()] == '/');
}

// The page's Content-Type set inside the headers: WebKit ignores the response's own
// content type once headers are given, and refuses module scripts without it.
void finish_with(WebKitURISchemeRequest* request, guint status, const char* reason, std::string body,
                 std::string_view mime) {
  // The body moves to the heap because WebKit may read the stream after this function returns. The
  // GBytes borrows the string's buffer, and its free function deletes the string when the last
  // reference goes.
  auto* bytes = new std::string(std::move(body));
  GBytes* gb = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(gb);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(gb)));
  webkit_uri_scheme_response_set_status(response, status, reason);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // "text/html; charset=utf-8" gives the type "text/html" and, below, the charset parameter.
  // Without a ";" find returns npos and substr keeps the whole text.
  const std::string type(mime.substr(0, mime.find(';')));
  GHashTable* params = nullptr;
  if (mime.find("charset=utf-8") != std::string_view::npos) {
    params = g_hash_table_new(g_str_hash, g_str_equal);
    // Both entries are string literals. The table is made without free functions, so dropping it
    // leaves them alone.
    g_hash_table_insert(params, const_cast<char*>("charset"), const_cast<char*>("utf-8"));
  }
  soup_message_headers_set_content_type(headers, type.c_str(), params);
  if (params != nullptr) g_hash_table_unref(params);
  soup_message_headers_replace(headers, "Cache-Control", "no-cache");
  soup_message_headers_replace(headers, "Content-Security-Policy", kContentSecurityPolicy);
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // These drop the references held here; the request, the response and the stream hold their own
  // for as long as they need them.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(gb);
}

GtkMessageType message_type(HostPlatform::Kind kind) {
  switch (kind) {
    case HostPlatform::Kind::Warning:
      return GTK_MESSAGE_WARNING;
    case HostPlatform::Kind::Error:
      return GTK_MESSAGE_ERROR;
    case HostPlatform::Kind::Info:
      break;
  }
  return GTK_MESSAGE_INFO;
}

// "*.csv" that also takes "*.CSV".
std::string any_case_pattern(const std::string& ext) {
  // "csv" becomes "*.[cC][sS][vV]", and digits or dots pass through unchanged. The extension "*"
  // means every file, including names without a dot, so it is not turned into "*.*".
  if (ext == "*") return "*";
  std::string p = "*.";
  for (char c : ext) {
    if (g_ascii_isalpha(c)) {
      p += '[';
      p += g_ascii_tolower(c);
      p += g_ascii_toupper(c);
      p += ']';
    } else if (c == '[' || c == ']' || c == '*' || c == '?') {
      // A glob character inside brackets stands for itself, so an extension such as "c*" becomes
      // "*.[cC][*]" and cannot widen the filter.
      p += '[';
      p += c;
      p += ']';
    } else {
      p += c;
    }
  }
  return p;
}

// Shows the native dialogs for the router and for page alerts. Both dialog methods return at once;
// the answer comes through the callback when the main loop delivers the "response" signal. The
// parent stays null until create_window sets it, so a dialog opened before that has no parent
// window.
class GtkPlatform final : public HostPlatform {
 public:
  void set_parent(GtkWindow* parent) { parent_ = parent; }
  void set_default_folder(std::string folder) { default_folder_ = std::move(folder); }
  void set_product_name(std::string name) { product_ = std::move(name); }

  void save_dialog(SaveDialog o, std::function<void(Result<std::optional<std::string>>)> done) override {
    GtkFileChooserNative* d = gtk_file_chooser_native_new(o.title ? o.title->c_str() : "Save File", parent_,
                                                          GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    auto* chooser = GTK_FILE_CHOOSER(d);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(d), TRUE);
    // The suggestion may be a folder, a full path or a bare name. An existing folder "/home/u" is
    // just opened; "/home/u/out.csv" opens "/home/u" and fills in "out.csv"; "out.csv" alone opens
    // the default folder with that name. If the folder does not exist the toolkit picks one, but
    // the name is still filled in.
    const std::filesystem::path suggested = o.default_path.value_or("");
    if (suggested.is_absolute() && std::filesystem::is_directory(suggested)) {
      gtk_file_chooser_set_current_folder(chooser, suggested.c_str());
    } else {
      const std::filesystem::path dir =
          suggested.is_absolute() ? suggested.parent_path() : std::filesystem::path(default_folder_);
      if (!dir.empty() && std::filesystem::is_directory(dir))
        gtk_file_chooser_set_current_folder(chooser, dir.c_str());
      if (suggested.has_filename()) gtk_file_chooser_set_current_name(chooser, suggested.filename().c_str());
    }
    for (const auto& f : o.filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, f.name.c_str());
      for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
      gtk_file_chooser_add_filter(chooser, filter);  // takes the filter
    }
    using Done = std::function<void(Result<std::optional<std::string>>)>;
    // The callback lives on the heap, because this method returns long before the user answers.
    // The closure's destroy function deletes it when the signal connection goes away with the
    // dialog.
    g_signal_connect_data(
        d, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer p) {
          auto& done = *static_cast<Done*>(p);
          // Cancelling or closing the dialog is a normal outcome: the caller gets a successful
          // result with no path, distinct from the two errors below.
          if (response != GTK_RESPONSE_ACCEPT) {
            done(std::optional<std::string>());
          } else if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            std::string path(file);
            g_free(file);
            // Linux file names are plain bytes and need not be UTF-8. Such a choice is reported as
            // an error rather than altered, since a changed name would point to another file.
            if (is_utf8(path)) {
              done(std::optional<std::string>(std::move(path)));
            } else {
              done(make_error("the chosen file name is not valid UTF-8"));
            }
          } else {
            done(make_error("the chosen file is not a local file"));
          }
          // Drops the reference that gtk_file_chooser_native_new returned. A native dialog is not
          // a widget, so no parent window would release it.
          g_object_unref(dialog);
        }),
        new Done(std::move(done)), [](gpointer p, GClosure*) { delete static_cast<Done*>(p); },
        GConnectFlags(0));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(d));
  }

  void message_dialog(MessageDialog o, std::function<void(bool)> done) override {
    // The message is passed as the argument of "%s", so a percent sign in the text is shown and
    // not read as a format.
    GtkWidget* d =
        gtk_message_dialog_new(parent_, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               message_type(o.kind), GTK_BUTTONS_NONE, "%s", o.message.c_str());
    gtk_window_set_title(GTK_WINDOW(d), o.title ? o.title->c_str() : product_.c_str());
    // Labels given by the caller win; otherwise YesNo shows "_No" and "_Yes", and the other kinds
    // "_Cancel" and "_OK". Buttons::Ok gets no cancel button.
    const bool yes_no = o.buttons == Buttons::YesNo;
    if (o.buttons != Buttons::Ok) {
      const char* cancel = o.cancel_label ? o.cancel_label->c_str() : (yes_no ? "_No" : "_Cancel");
      gtk_dialog_add_button(GTK_DIALOG(d), cancel, GTK_RESPONSE_CANCEL);
    }
    const char* ok = o.ok_label ? o.ok_label->c_str() : (yes_no ? "_Yes" : "_OK");
    gtk_dialog_add_button(GTK_DIALOG(d), ok, GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_OK);
    using Done = std::function<void(bool)>;
    g_signal_connect_data(
        d, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer p) {
          auto& done = *static_cast<Done*>(p);
          // The callback is moved out and the slot emptied before the dialog is destroyed, so a
          // second response would find nothing to call. It runs last, when the dialog is already
          // gone, and may open another one. A response other than OK, closing the dialog included,
          // counts as false.
          Done call = std::move(done);
          done = nullptr;
          gtk_widget_destroy(GTK_WIDGET(dialog));
          if (call) call(response == GTK_RESPONSE_OK);
        }),
        new Done(std::move(done)), [](gpointer p, GClosure*) { delete static_cast<Done*>(p); },
        GConnectFlags(0));
    gtk_widget_show(d);
  }

  Status open_url(const std::string& url) override { return platform::open_uri(url); }

 private:
  GtkWindow* parent_ = nullptr;
  std::string default_folder_;
  std::string product_ = "Tabrivo";
};

// Owns the window, the web view and the path of a page's command. on_message takes the text on the
// GTK thread, parse_strand_ parses it on the runtime, run_on_main brings the result back for the
// router, and the reply returns through replies_. GTK and WebKit objects belong to the main
// thread, so work on the runtime must not touch them. Callbacks hold a bare pointer to this
// object, which stays valid because run ends the process without returning.
class WindowApp final : public Application, public App {
 public:
  // The plugin set is copied into plugins_ before the router takes the original by move, as
  // create_window still asks which plugins are on.
  WindowApp(std::unique_ptr<AppContext> context, SetupHook hook, std::set<Plugin> plugins,
            InvokeHandler handler)
      : context_(std::move(context)),
        hook_(std::move(hook)),
        plugins_(plugins),
        automation_(started_for_automation()),
        router_(*context_, std::move(plugins), std::move(handler), platform_, runtime_.executor()) {
    platform_.set_product_name(context_->package.name);
    // A save dialog without an absolute suggestion opens in $DOCUMENT. That variable is missing
    // when the folder could not be resolved; the default then stays empty and save_dialog sets no
    // folder.
    const auto& vars = router_.fs().variables();
    if (auto doc = vars.find("$DOCUMENT"); doc != vars.end()) platform_.set_default_folder(doc->second);
  }

  [[noreturn]] void run() override {
    // The claim comes before any window or web storage is opened, so a second process ends without
    // having touched the data folder's store.
    if (!claim_instance()) {
      std::puts("Tabrivo is already running: its window was brought to the front");
      // _Exit writes out no buffered output, so the streams are flushed by hand first; otherwise
      // the message could be lost when stdout is a pipe.
      std::fflush(nullptr);
      std::_Exit(0);
    }
    // The window is built from inside the main loop, through a source that removes itself after
    // one run. The high priority puts it ahead of ordinary idle work.
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer p) -> gboolean {
          static_cast<WindowApp*>(p)->start();
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
    gtk_main();
    std::fflush(nullptr);
    // Worker threads may still be inside a request; nothing is left to save.
    std::_Exit(0);
  }

  // The first start keeps running; a later one on the same data folder brings its
  // window to the front.
  bool claim_instance() {
    auto dir = app_data_dir();
    if (!dir) return true;  // the start fails on it later, with its own message
    return claim_single_instance(instance_id(context_->config.identifier, *dir), [this] {
      // window_ is null until create_window has made the window, and again once it is destroyed.
      // An activation at such a moment has nothing to raise.
      if (window_ == nullptr) return;
      gtk_window_present(GTK_WINDOW(window_));
      g_message("a second start handed over to this window");
    });
  }

  Result<std::filesystem::path> app_data_dir() const override {
    return platform::app_data_dir(context_->config.identifier);
  }
  // The interface method is const, while the executor is taken from a non-const Runtime. The cast
  // is well defined because build creates the WindowApp as a non-const object.
  asio::any_io_executor runtime() const override { return const_cast<Runtime&>(runtime_).executor(); }
  void manage(std::shared_ptr<AppState> state) override { router_.set_state(std::move(state)); }

 private:
  void start() {
    const WindowConfig* config = context_->window("main");
    if (config == nullptr || !create_window(*config)) {
      std::fputs("the window \"main\" could not be created\n", stderr);
      std::fflush(nullptr);
      std::_Exit(101);
    }
    // The hook runs after the window exists and its page load has begun. Page messages arrive
    // through the main loop, which is still inside start here, so none is handled before the hook
    // returns unless the hook runs the loop itself.
    if (hook_) hook_(*this);
  }

  WebKitWebContext* make_web_context() {
    const auto& vars = router_.fs().variables();
    WebKitWebsiteDataManager* data = nullptr;
    // Without $APPDATA no data manager is made, and the context falls back to WebKit's own default
    // folders.
    auto data_dir = vars.find("$APPDATA");
    auto cache_dir = vars.find("$APPCACHE");
    if (data_dir != vars.end()) {
      // Web storage (timers, preferences) lives beside the database and survives restarts.
      const std::string base = (data_dir->second / "webview").string();
      // With $APPDATA at "/d" and no $APPCACHE, the storage goes to "/d/webview" and the cache to
      // "/d/cache/webview". Otherwise the cache is "webview" inside $APPCACHE.
      const std::string cache =
          (cache_dir != vars.end() ? cache_dir->second : data_dir->second / "cache") / "webview";
      data = webkit_website_data_manager_new("base-data-directory", base.c_str(), "base-cache-directory",
                                             cache.c_str(), nullptr);
    }
    WebKitWebContext* ctx =
        data != nullptr ? webkit_web_context_new_with_website_data_manager(data) : webkit_web_context_new();
    if (data != nullptr) g_object_unref(data);
    // The smallest model keeps no resource that nothing holds: what the preload scanner fetched (the
    // entry script, its style sheet, the runtime) was gone by the time the parser asked for it, so
    // each was served and received twice at every start. This one keeps them.
    webkit_web_context_set_cache_model(ctx, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
    // From here on each request for the application scheme made in this context is answered by
    // serve_asset. This has to be in place before the view loads its first page.
    webkit_web_context_register_uri_scheme(
        ctx, kAppScheme,
        [](WebKitURISchemeRequest* request, gpointer p) { static_cast<WindowApp*>(p)->serve_asset(request); },
        this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(ctx);
    // As a secure scheme its pages are not treated like plain http content. Enabling CORS lets
    // requests in that mode use the scheme, which module scripts need.
    webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
    // Automation has to be allowed on the context, and the view must also be created with
    // "is-controlled-by-automation"; a driver needs both to take hold of the window.
    if (automation_) {
      webkit_web_context_set_automation_allowed(ctx, TRUE);
      g_signal_connect(ctx, "automation-started",
                       G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer p) {
                         static_cast<WindowApp*>(p)->automation_started(session);
                       }),
                       this);
    }
    return ctx;
  }

  bool create_window(const WindowConfig& config) {
    WebKitWebContext* ctx = make_web_context();
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // The name "tabrivo" must be the same here, in the signal detail below and in the
    // messageHandlers call of kLinkClickScript; if one differs, messages no longer arrive.
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "tabrivo", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::tabrivo",
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer p) -> gboolean {
                       static_cast<WindowApp*>(p)->on_message(value, reply);
                       // TRUE tells WebKit that the reply is taken care of, though it is usually
                       // sent later. on_message keeps the reply object alive until then.
                       return TRUE;
                     }),
                     this);
    // The script turns link clicks into "plugin:opener|open_url" calls, so it is added only with
    // the plugin that serves them. Being injected at document start, it has to be registered
    // before the page loads.
    if (plugins_.contains(Plugin::Opener)) {
      WebKitUserScript* script =
          webkit_user_script_new(kLinkClickScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(content, script);
      webkit_user_script_unref(script);
    }
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // On a software GL renderer WebKit's GPU compositing is its slowest path: paint on the CPU then.
    if (!platform::gpu_compositing_here())
      webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    // The context, the content manager and the automation flag can be given only at construction,
    // hence g_object_new with all of them at once.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx, "user-content-manager",
                                         content, "settings", settings, "is-controlled-by-automation",
                                         automation_ ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    g_object_unref(ctx);  // the view keeps it
    // Must exist before the page can send anything, since on_message uses it without a null check.
    replies_ = std::make_unique<PageReplies>(view_);

    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "create",
                     G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                       return nullptr;  // one window only
                     }),
                     nullptr);
    // A page's window.close() ends here: destroying the window fires its "destroy" handler, which
    // quits the main loop. The check covers a window that is already gone.
    g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer p) {
                       auto* self = static_cast<WindowApp*>(p);
                       if (self->window_ != nullptr) gtk_widget_destroy(self->window_);
                     }),
                     this);
    if (plugins_.contains(Plugin::Dialogs) && !automation_) {
      // Under automation WebKit's own prompts stay, so the driver can answer them.
      g_signal_connect(view_, "script-dialog", G_CALLBACK(on_script_dialog), this);
    }

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* win = GTK_WINDOW(window_);
    gtk_window_set_title(win, config.title.c_str());
    gtk_window_set_default_size(win, static_cast<int>(config.width), static_cast<int>(config.height));
    gtk_window_set_resizable(win, config.resizable);
    gtk_window_set_decorated(win, config.decorations);
    gtk_window_set_deletable(win, config.closable);
    gtk_window_set_keep_above(win, config.always_on_top);
    gtk_window_set_skip_taskbar_hint(win, config.skip_taskbar);
    gtk_window_set_accept_focus(win, TRUE);
    gtk_window_set_position(win, config.center ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
    if (config.maximized) gtk_window_maximize(win);
    if (config.fullscreen) gtk_window_fullscreen(win);
    const Icon& icon = context_->default_icon;
    if (!icon.rgba.empty()) {
      // g_bytes_new copies the pixels, so the pixbuf does not depend on the icon's vector. Each
      // pixel has four channels of 8 bits without row padding: an icon 32 pixels wide has rows of
      // 128 bytes.
      GBytes* px = g_bytes_new(icon.rgba.data(), icon.rgba.size());
      GdkPixbuf* pb =
          gdk_pixbuf_new_from_bytes(px, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
      gtk_window_set_icon(win, pb);
      g_object_unref(pb);
      g_bytes_unref(px);
    }
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer p) {
                       // Cleared first, so that later callbacks see that there is no window
                       // instead of using a destroyed widget.
                       static_cast<WindowApp*>(p)->window_ = nullptr;
                       gtk_main_quit();
                     }),
                     this);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    platform_.set_parent(win);

    load_start_page(config.url);
    gtk_widget_show_all(window_);
    if (config.visible && config.focus) gtk_window_present(win);
    // show_all has already marked the children visible, so hiding just the outer window leaves it
    // complete. A second start can then present it with its content.
    if (!config.visible) gtk_widget_hide(window_);
    return true;
  }

  // The first page goes in with the load itself: served through the scheme, it reached the page
  // 40-70 ms after it was handed over, while the window was busy with its first drawing. Its
  // scripts, styles and images still come through the scheme.
  void load_start_page(const std::string& page) {
    // The address has to begin with kAppOrigin, because the next line cuts off that many
    // characters to get the asset path: the origin followed by "/index.html" leaves "/index.html".
    const std::string url = app_url(page);
    auto asset = context_->assets.get(std::string_view(url).substr(std::string_view(kAppOrigin).size()));
    // The lookup can fail, find nothing or find something that is not HTML. In these cases, and
    // when with_page_policy gives nothing, the normal load below runs and serve_asset produces the
    // answer, errors included.
    if (asset && asset->has_value() && (*asset)->mime_type.starts_with("text/html")) {
      if (auto html = with_page_policy((*asset)->bytes)) {
        // The address is passed as the base, so relative links resolve against the application
        // origin and are requested through the scheme.
        webkit_web_view_load_html(view_, html->c_str(), url.c_str());
        return;
      }
    }
    webkit_web_view_load_uri(view_, url.c_str());
  }

  void serve_asset(WebKitURISchemeRequest* request) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    // A result has two layers: an error means that the lookup failed and becomes 500 with the
    // error text, while an empty success means that there is no such asset and becomes 404. A null
    // path is looked up as an empty one.
    auto asset = context_->assets.get(path != nullptr ? path : "");
    if (!asset)
      return finish_with(request, 500, "Internal Server Error", asset.error(), "text/plain; charset=utf-8");
    if (!asset->has_value())
      return finish_with(request, 404, "Not Found", "Not Found", "text/plain; charset=utf-8");
    // The asset is moved out of both layers, so its bytes reach the response without being copied.
    Asset a = std::move(*std::move(asset).value());
    finish_with(request, 200, "OK", std::move(a.bytes), a.mime_type);
  }

  void on_message(JSCValue* value, WebKitScriptMessageReply* reply) {
    // The message's script context is the shared one for a while (see page_replies.h).
    replies_->saw_context(jsc_value_get_context(value));
    // The signal handler returns before the command is done, so the reply gets its own reference,
    // which deliver drops after answering. Each way out of this method must therefore lead to
    // exactly one call of send.
    webkit_script_message_reply_ref(reply);
    auto deliver = [this, reply](std::string text) {
      replies_->answer(reply, std::move(text));
      webkit_script_message_reply_unref(reply);
    };
    // send may also be called on a runtime thread, as when parsing fails below, whereas the reply
    // object belongs to the GTK thread; so deliver is wrapped instead of being used directly.
    auto send = main_thread_reply(std::move(deliver));
    if (!jsc_value_is_string(value)) return send(make_error("invalid bridge message: expected a JSON text"));
    // The text is taken here (a script value belongs to this thread) and read on the
    // runtime, one message after another, so a huge or deep message never stalls the
    // window; one above the size limit is refused before it is even converted (each
    // UTF-16 unit is at least one byte of UTF-8).
    if (script_string_length(value) > kMaxRequestBytes) return send(make_error(request_too_large()));
    std::shared_ptr<gchar> text(jsc_value_to_string(value), g_free);
    const std::size_t size = text ? std::strlen(text.get()) : 0;
    // The check above counted UTF-16 units, and one unit can take up to three bytes. A text of "é"
    // repeated up to the limit passes there and comes out twice as long, so the real byte count is
    // tested again.
    if (size > kMaxRequestBytes) return send(make_error(request_too_large()));
    // The strand runs its tasks one at a time in the order posted, so messages are parsed in the
    // order in which the page sent them.
    asio::post(parse_strand_, [this, text = std::move(text), size, send = std::move(send)]() mutable {
      auto inv = parse_request(std::string_view(text ? text.get() : "", size));
      // The raw text is released before the command is dispatched, so a large message is not held
      // meanwhile. The parsed request must not refer to it any more.
      text.reset();
      if (!inv) return send(std::move(inv).take_error());
      inv->reply = std::move(send);
      // The shared pointer makes the lambda copyable without copying the invocation, which is
      // moved out once when the router takes it.
      auto ready = std::make_shared<Invocation>(std::move(inv).value());
      run_on_main([this, ready] { router_.serve(std::move(*ready)); });
    });
  }

  // TRUE means that the decision was made here, FALSE leaves it to WebKit, which then goes ahead.
  // New windows are refused outright; the link script sends permitted addresses to the opener
  // before they get this far.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // Blank frames load "about:" addresses, so these pass along with the application's own. A
      // null address matches neither test and is refused.
      const bool blank = uri != nullptr && std::string_view(uri).starts_with("about:");
      if (is_app_uri(uri) || blank) return FALSE;
      webkit_policy_decision_ignore(decision);  // nothing leaves the application's origin
      return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_ignore(decision);  // no downloads behind the user's back
        return TRUE;
      }
    }
    return FALSE;
  }

  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer p) {
    auto* self = static_cast<WindowApp*>(p);
    const auto type = webkit_script_dialog_get_dialog_type(dialog);
    // Only alert and confirm get a native dialog. FALSE leaves the others, such as a text prompt,
    // to WebKit, since message_dialog can return no more than yes or no.
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
    HostPlatform::MessageDialog d;
    d.message = webkit_script_dialog_get_message(dialog);
    d.buttons =
        type == WEBKIT_SCRIPT_DIALOG_CONFIRM ? HostPlatform::Buttons::OkCancel : HostPlatform::Buttons::Ok;
    // The extra reference keeps the script dialog open after this handler returns; the page's
    // script goes on waiting until the callback closes it.
    webkit_script_dialog_ref(dialog);
    self->platform_.message_dialog(std::move(d), [dialog, type](bool accepted) {
      // The answer has to be set before the close, which is what lets the page's confirm() return.
      // An alert has no answer to set.
      if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) webkit_script_dialog_confirm_set_confirmed(dialog, accepted);
      webkit_script_dialog_close(dialog);
      webkit_script_dialog_unref(dialog);
    });
    return TRUE;
  }

  void automation_started(WebKitAutomationSession* session) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, context_->package.name.c_str());
    unsigned major = 0, minor = 0, micro = 0;
    // Parts that cannot be read keep their 0: "1.4.2" gives 1, 4, 2, "2.0" gives 2, 0, 0, and in
    // "1.2.3-beta" the reading stops after the 3.
    std::sscanf(context_->package.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, major, minor, micro);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    // A driver asking for a view gets the existing one, so it works on the real window and no
    // second one is opened.
    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(+[](WebKitAutomationSession*, gpointer p) -> WebKitWebView* {
                       return static_cast<WindowApp*>(p)->view_;
                     }),
                     this);
  }

  // Members are initialised in this order, not in that of the constructor's list. The router takes
  // the context, the platform and the runtime's executor, and the strand needs the runtime too, so
  // all of these must stay above their users.
  std::unique_ptr<AppContext> context_;
  SetupHook hook_;
  std::set<Plugin> plugins_;
  bool automation_;
  Runtime runtime_;
  GtkPlatform platform_;
  CommandRouter router_;
  asio::strand<asio::any_io_executor> parse_strand_{asio::make_strand(runtime_.executor())};
  GtkWidget* window_ = nullptr;
  // The window owns the view once it has been added to it, so this pointer must not be used after
  // the window is destroyed.
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<PageReplies> replies_;
};

}  // namespace

struct Builder::Impl {
  SetupHook hook;
  std::set<Plugin> plugins;
  InvokeHandler handler;
};

Builder::Builder() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, because unique_ptr needs that to delete it.
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;

Builder& Builder::setup(SetupHook hook) {
  impl_->hook = std::move(hook);
  return *this;
}

Builder& Builder::plugin(Plugin plugin) {
  // A set, so naming the same plugin twice has no further effect.
  impl_->plugins.insert(plugin);
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  impl_->handler = std::move(handler);
  return *this;
}

// Moves the collected hook, plugins and handler into the application, so a builder is good for one
// successful build. The checks come first and leave those parts untouched when they fail.
Result<std::unique_ptr<Application>> Builder::build(std::unique_ptr<AppContext> context) {
  if (!context) return make_error("no application context");
  if (context->window("main") == nullptr) return make_error("the configuration holds no window \"main\"");
  // Unlike gtk_init, this call reports a missing display instead of ending the process. It must
  // succeed before any GTK object is made.
  if (!gtk_init_check(nullptr, nullptr)) {
    return make_error("cannot open the display (is DISPLAY or WAYLAND_DISPLAY set?)");
  }
  std::unique_ptr<Application> app = std::make_unique<WindowApp>(
      std::move(context), std::move(impl_->hook), std::move(impl_->plugins), std::move(impl_->handler));
  return app;
}

}  // namespace tabrivo::host
