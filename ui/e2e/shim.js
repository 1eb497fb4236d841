// Injected by the end-to-end harness before any page script: the web view's script
// message handler `tabrivo`, carried over the test server's POST /invoke. The page's
// own transport code (ui/host) runs unchanged on top of it.
(() => {
  if (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tabrivo) return;
  const tabrivo = {
    postMessage(text) {
      return fetch("/invoke", {
        method: "POST",
        headers: { "content-type": "application/json" },
        body: String(text),
      }).then((res) => res.text());
    },
  };
  Object.defineProperty(window, "webkit", {
    value: { messageHandlers: { tabrivo } },
    configurable: true,
  });
})();
