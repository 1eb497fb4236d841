// The content-security policy the page runs under (the window's, served here too):
// nothing outside the application's own origin is reachable from page script, data:
// images still show, and the interface renders with its run-time styles.
import { createServer } from "node:http";
import { expect, startApp, test } from "./harness.mjs";

function otherOrigin() {
  const server = createServer((req, res) => {
    server.hits.push(req.url);
    res.writeHead(200, { "access-control-allow-origin": "*", "content-type": "image/png" }).end("reached");
  });
  server.hits = [];
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

test("page script cannot reach another origin; the page itself works", async () => {
  const other = await otherOrigin();
  const app = await startApp();
  const { page } = app;
  try {
    const reply = await page.request.get(app.baseURL + "/index.html");
    const policy = reply.headers()["content-security-policy"] ?? "";
    expect.ok(policy.includes("default-src 'self'"), `the policy header (${policy})`);

    const violations = [];
    page.on("console", (m) => m.text().includes("Content Security Policy") && violations.push(m.text()));
    // The start screen renders (its dialogs and toasts add <style> at run time).
    await page.waitForFunction(() => document.querySelector("#root")?.childElementCount > 0);
    const base = `http://127.0.0.1:${other.address().port}`;
    const outcome = await page.evaluate(async (url) => {
      try {
        const r = await fetch(url);
        return `fetched: ${await r.text()}`;
      } catch (e) {
        return `blocked: ${e}`;
      }
    }, `${base}/probe`);
    expect.ok(outcome.startsWith("blocked"), `the fetch to another origin (${outcome})`);

    const images = await page.evaluate(async (url) => {
      const load = (src) =>
        new Promise((done) => {
          const img = new Image();
          img.onload = () => done("loaded");
          img.onerror = () => done("refused");
          img.src = src;
        });
      const dot =
        "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
      return [await load(dot), await load(`${url}/pixel.png`)];
    }, base);
    expect.equal(images, ["loaded", "refused"], "a data: image and another origin's image");
    expect.equal(other.hits, [], "requests the other origin saw");
    expect.ok(violations.length >= 2, `the console names the policy (${violations.length} reports)`);
    // Nothing the app does itself trips the policy: only the two probes above.
    expect.ok(
      violations.every((v) => v.includes(base)),
      `every violation is one of the probes: ${violations.join(" | ")}`,
    );
  } finally {
    await app.close();
    other.close();
  }
});
