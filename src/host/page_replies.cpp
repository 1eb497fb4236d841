#include "host/page_replies.h"

#include <utility>

namespace tabrivo::host {
namespace {

// An isolated world: the page's own script neither sees nor disturbs the probe.
constexpr const char* kProbeWorld = "tabrivo-replies";

// Half of WebKit's ten idle seconds: the margin covers a main loop held up for a while.
constexpr gint64 kFreshUs = gint64{5} * G_USEC_PER_SEC;

// Outside every callback of WebKit's, so no script work is under way when it runs.
void unref_later(JSCContext* context) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      +[](gpointer c) {
        g_object_unref(c);
        return G_SOURCE_REMOVE;
      },
      context, nullptr);
}

}  // namespace

PageReplies::PageReplies(WebKitWebView* view) : view_(view) {
  g_signal_connect(view, "destroy",
                   G_CALLBACK(+[](GtkWidget*, gpointer p) { static_cast<PageReplies*>(p)->view_ = nullptr; }),
                   this);
}

PageReplies::~PageReplies() {
  if (letting_go_ != 0) g_source_remove(letting_go_);
  if (recent_ != nullptr) g_object_unref(recent_);
}

void PageReplies::saw_context(JSCContext* context) {
  if (context == nullptr) return;
  if (context != recent_) {
    // Only after WebKit let the old one go (which our timer should have seen first).
    if (recent_ != nullptr) unref_later(recent_);
    recent_ = JSC_CONTEXT(g_object_ref(context));
  }
  recent_at_us_ = g_get_monotonic_time();
  let_go_when_stale();
}

JSCContext* PageReplies::fresh_context() const {
  return recent_ != nullptr && g_get_monotonic_time() - recent_at_us_ < kFreshUs ? recent_ : nullptr;
}

// Like WebKit's own timer: set once, and moved on when it finds the context used since.
void PageReplies::let_go_when_stale() {
  if (letting_go_ != 0) return;
  const gint64 left_us = recent_at_us_ + kFreshUs - g_get_monotonic_time();
  const guint left_ms = left_us > 0 ? static_cast<guint>(left_us / 1000) + 1 : 0;
  letting_go_ = g_timeout_add(
      left_ms,
      +[](gpointer p) {
        auto* self = static_cast<PageReplies*>(p);
        self->letting_go_ = 0;
        if (self->fresh_context() != nullptr) {
          self->let_go_when_stale();
        } else {
          self->let_go();
        }
        return G_SOURCE_REMOVE;
      },
      this);
}

void PageReplies::let_go() {
  if (recent_ == nullptr) return;
  g_object_unref(recent_);  // WebKit still holds it: this never ends it
  recent_ = nullptr;
}

void PageReplies::answer(WebKitScriptMessageReply* reply, std::string text) {
  pending_.push_back({webkit_script_message_reply_ref(reply), std::move(text)});
  if (view_ == nullptr) return refuse("the window is closing");
  if (JSCContext* current = fresh_context()) return hand_over(current);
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
  JSCContext* current = jsc_value_get_context(probe);
  saw_context(current);
  hand_over(current);
  g_object_unref(probe);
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
