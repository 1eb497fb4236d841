#pragma once
// How a reply text reaches the page's pending postMessage promise.
//
// WebKit reads a reply value inside the one script context it shares for script
// messages, and lets that context (and the engine under it) go after ten seconds
// without messages. A value made in the context its message came in may by then
// belong to another engine: reading it there, and dropping the last hold on that
// engine afterwards, tears the engine down in the middle of the shared one's work.
// So nothing of a script context is held while a command runs: the reply text waits
// here, and its value is made in the context a fresh evaluation result comes back in
// (the shared one at that moment) and handed over before the main loop moves on.
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace tabrivo::host {

class PageReplies {
 public:
  // Lives as long as the main loop runs; stops answering once `view` is destroyed.
  explicit PageReplies(WebKitWebView* view);
  PageReplies(const PageReplies&) = delete;
  PageReplies& operator=(const PageReplies&) = delete;

  // Answers `reply` with `text` (a reference of its own is taken). Main thread only.
  void answer(WebKitScriptMessageReply* reply, std::string text);

 private:
  struct Pending {
    WebKitScriptMessageReply* reply;
    std::string text;
  };

  void ask_for_context();
  void on_context(WebKitWebView* view, GAsyncResult* result);
  void hand_over(JSCContext* current);
  void refuse(const std::string& why);

  WebKitWebView* view_;
  std::vector<Pending> pending_;
  bool asking_ = false;
};

}  // namespace tabrivo::host
