#include "host/page_replies.h"

#include <utility>

namespace tabrivo::host {
namespace {

// An isolated world: the page's own script neither sees nor disturbs the probe.
constexpr const char* kProbeWorld = "tabrivo-replies";

}  // namespace

PageReplies::PageReplies(WebKitWebView* view) : view_(view) {
  g_signal_connect(view, "destroy",
                   G_CALLBACK(+[](GtkWidget*, gpointer p) { static_cast<PageReplies*>(p)->view_ = nullptr; }),
                   this);
}

void PageReplies::answer(WebKitScriptMessageReply* reply, std::string text) {
  pending_.push_back({webkit_script_message_reply_ref(reply), std::move(text)});
  if (view_ == nullptr) return refuse("the window is closing");
  if (!asking_) ask_for_context();
}

// One probe serves every reply that is waiting when its result comes back.
void PageReplies::ask_for_context() {
  asking_ = true;
  webkit_web_view_evaluate_javascript(
      view_, "0", -1, kProbeWorld, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer p) {
        static_cast<PageReplies*>(p)->on_context(WEBKIT_WEB_VIEW(view), result);
      },
      this);
}

void PageReplies::on_context(WebKitWebView* view, GAsyncResult* result) {
  asking_ = false;
  GError* error = nullptr;
  JSCValue* probe = webkit_web_view_evaluate_javascript_finish(view, result, &error);
  if (probe == nullptr) {
    refuse(std::string("the reply could not reach the page: ") + (error ? error->message : "no result"));
    if (error != nullptr) g_error_free(error);
    return;
  }
  hand_over(jsc_value_get_context(probe));
  g_object_unref(probe);  // WebKit still holds the shared context: this never ends it
}

void PageReplies::hand_over(JSCContext* current) {
  std::vector<Pending> ready = std::exchange(pending_, {});
  for (Pending& p : ready) {
    JSCValue* value = jsc_value_new_string(current, p.text.c_str());
    webkit_script_message_reply_return_value(p.reply, value);
    g_object_unref(value);
    webkit_script_message_reply_unref(p.reply);
  }
}

// A refusal carries only text, so it needs no script context at all.
void PageReplies::refuse(const std::string& why) {
  std::vector<Pending> ready = std::exchange(pending_, {});
  for (Pending& p : ready) {
    webkit_script_message_reply_return_error_message(p.reply, why.c_str());
    webkit_script_message_reply_unref(p.reply);
  }
}

}  // namespace tabrivo::host
