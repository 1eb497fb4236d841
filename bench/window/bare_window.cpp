// The floor for the window benchmarks: a GTK 3 + WebKitGTK 4.1 window of the app's size
// that loads one static page and nothing else. It answers WebKitWebDriver like the app
// (start it with --automation), and the page marks itself complete when it has loaded,
// with the same marker the board sets, so both are measured the same way.
//
//   bare_window [--automation] [--acceleration=default|never]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

namespace {

constexpr const char* kPage = R"html(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Bare</title>
<style>body { font: 14px sans-serif; margin: 24px; background: #fff; color: #111; }</style></head>
<body><h1>Bare WebKitGTK window</h1><p>A static page.</p>
<script>
  // The load time goes into the marker: it may come before the benchmark's observer is in place.
  addEventListener("load", () =>
    document.documentElement.setAttribute("data-board-complete", String(performance.timeOrigin + performance.now())));
</script></body></html>)html";

WebKitWebView* view = nullptr;

}  // namespace

int main(int argc, char** argv) {
  bool automation = false;
  bool never = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) automation = true;
    if (std::strcmp(argv[i], "--acceleration=never") == 0) never = true;
  }
  gtk_init(&argc, &argv);
  WebKitWebContext* ctx = webkit_web_context_new();
  if (automation) {
    webkit_web_context_set_automation_allowed(ctx, TRUE);
    g_signal_connect(ctx, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, "BareWindow");
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer) { return view; }),
                                        nullptr);
                     }),
                     nullptr);
  }
  WebKitSettings* settings = webkit_settings_new();
  if (never)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx, "settings", settings,
                                      "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(ctx);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 1400, 900);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(view, "close",
                   G_CALLBACK(+[](WebKitWebView*, gpointer w) { gtk_widget_destroy(GTK_WIDGET(w)); }),
                   window);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_html(view, kPage, "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
