#pragma once
// How a reply text reaches the page's pending postMessage promise.
//
// WebKit reads a reply value inside the one script context it shares for script
// messages, and lets that context (and the engine under it) go once it has gone
// unused for ten seconds. A value made in a context WebKit has let go belongs to
// another engine: reading it there, and dropping the last hold on that engine
// afterwards, tears the engine down in the middle of the shared one's work.
// So the context is known to be the shared one only for a while after WebKit last
// handed out a value in it (a message, or a probe's result): a reply made within
// that while uses it at once; a later one waits for a fresh probe of the page and
// uses the context its result comes back in. Our hold on the context ends well
// before WebKit's own could, so it is never the last one.
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace tabrivo::host {

class PageReplies {
 public:
  // Lives as long as the main loop runs; stops answering once `view` is destroyed.
  explicit PageReplies(WebKitWebView* view);
  ~PageReplies();
  PageReplies(const PageReplies&) = delete;
  PageReplies& operator=(const PageReplies&) = delete;

  // A script message's value has just been made in `context`. Main thread only.
  void saw_context(JSCContext* context);

  // Answers `reply` with `text` (a reference of its own is taken). Main thread only.
  void answer(WebKitScriptMessageReply* reply, std::string text);

 private:
  struct Pending {
    WebKitScriptMessageReply* reply;
    std::string text;
  };

  JSCContext* fresh_context() const;
  void let_go_when_stale();
  void let_go();
  void ask_for_context();
  void on_context(WebKitWebView* view, GAsyncResult* result);
  void hand_over(JSCContext* current);
  void refuse(const std::string& why);

  WebKitWebView* view_;
  std::vector<Pending> pending_;
  bool asking_ = false;
  JSCContext* recent_ = nullptr;  // held; the shared context when last seen
  gint64 recent_at_us_ = 0;       // monotonic
  guint letting_go_ = 0;          // the source that ends the hold
};

}  // namespace tabrivo::host
