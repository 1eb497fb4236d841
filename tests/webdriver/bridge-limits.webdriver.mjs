#!/usr/bin/env node
// The command bridge of the real window against hostile page messages: deep nesting is
// refused before anything copies it, a 100 MB message is refused by size while a small
// command sent right after it still answers at once (its latency is printed), and the
// page's own policy keeps it from reaching any other origin.
//
//   node tests/webdriver/bridge-limits.webdriver.mjs   (TABRIVO_BUILD picks the build folder)
import { existsSync } from "node:fs";
import { createServer } from "node:http";
import { binary, scriptRun, Session, startDriver } from "./driver.mjs";

const WHOLE_RUN_MS = 150_000;
// Generous on purpose: WebKit itself takes the 100 MB across to this process on the
// main thread before the app sees it (seconds on a loaded machine); what the app adds
// is constant. The figure is printed.
const SMALL_REPLY_BOUND_MS = 20_000;

let driver = null;
let app = null;
const run = scriptRun("bridge-limits webdriver", WHOLE_RUN_MS, {
  onCap: () => driver?.stop(),
});
const { step } = run;

// Builds the text in the page and posts it there: the bytes never cross WebDriver.
function postBuilt(build) {
  return app.asyncScript(
    `const done = arguments[arguments.length - 1];
     const text = (${build})();
     window.webkit.messageHandlers.tabrivo.postMessage(text).then(done, (e) => done("transport: " + e));`,
  );
}

const expectError = (reply, part) => {
  const parsed = JSON.parse(reply);
  if (!("err" in parsed) || !parsed.err.includes(part))
    throw new Error(
      `expected an error with ${JSON.stringify(part)}, got ${reply.slice(0, 300)}`,
    );
};

async function main() {
  if (!existsSync(binary))
    throw new Error(`${binary} is missing: build it first`);
  driver = await startDriver();
  app = await new Session(driver).open();
  console.log(`bridge-limits webdriver: ${binary} on :${driver.display}`);

  await step(
    "a 400 KB nest of arrays is refused, and the window stays",
    async () => {
      const reply = await postBuilt(
        `() => '{"cmd":"get_config_velk","args":{"x":' + "[".repeat(200000) + "]".repeat(200000) + "}}"`,
      );
      expectError(reply, "recursion limit exceeded");
      const config = await app.bridge({ cmd: "get_config_velk", args: {} });
      if (!("ok" in config)) throw new Error(JSON.stringify(config));
    },
  );

  await step("a 100,000-deep filterData is refused", async () => {
    const reply = await postBuilt(
      `() => '{"cmd":"save_filter_velk","args":{"accountId":1,"name":"deep","filterData":' +
              '{"a":'.repeat(100000) + "1" + "}".repeat(100000) + "}}"`,
    );
    expectError(reply, "recursion limit exceeded");
    const filters = await app.bridge({
      cmd: "get_saved_filters_velk",
      args: { accountId: 1 },
    });
    if (JSON.stringify(filters) !== JSON.stringify({ ok: [] }))
      throw new Error(JSON.stringify(filters));
  });

  await step(
    "a 100 MB message is refused by size; a small command meanwhile answers",
    async () => {
      const figures = JSON.parse(
        await app.asyncScript(
          `const done = arguments[arguments.length - 1];
         const post = (t) => window.webkit.messageHandlers.tabrivo.postMessage(t);
         const big = '{"cmd":"get_config_velk","args":{"x":"' + "a".repeat(100 * 1024 * 1024) + '"}}';
         const t0 = performance.now();
         const bigReply = post(big).then((text) => ({ text, ms: performance.now() - t0 }));
         const t1 = performance.now();
         const small = await post('{"cmd":"get_config_velk","args":{}}');
         const smallMs = performance.now() - t1;
         const b = await bigReply;
         done(JSON.stringify({ big: b.text.slice(0, 300), bigMs: b.ms, small: small.slice(0, 60), smallMs, sendMs: t1 - t0 }));`,
        ),
      );
      console.log(
        `       100 MB refused after ${figures.bigMs.toFixed(0)} ms (posting took ${figures.sendMs.toFixed(0)} ms); ` +
          `small command answered in ${figures.smallMs.toFixed(0)} ms`,
      );
      expectError(figures.big, "MiB a message may hold");
      if (!figures.small.startsWith('{"ok":'))
        throw new Error(`small reply ${figures.small}`);
      if (figures.smallMs > SMALL_REPLY_BOUND_MS)
        throw new Error(`small command took ${figures.smallMs} ms`);
    },
  );

  await step(
    "a page fetch to another origin is blocked by the policy",
    async () => {
      let hits = 0;
      const server = createServer((req, res) => {
        hits++;
        res
          .writeHead(200, { "access-control-allow-origin": "*" })
          .end("reached");
      });
      await new Promise((r) => server.listen(0, "127.0.0.1", r));
      try {
        const outcome = await app.asyncScript(
          `const done = arguments[arguments.length - 1];
         fetch(arguments[0]).then((r) => r.text()).then((t) => done("fetched: " + t), (e) => done("blocked: " + e));`,
          [`http://127.0.0.1:${server.address().port}/probe`],
        );
        if (!outcome.startsWith("blocked")) throw new Error(outcome);
        if (hits !== 0)
          throw new Error(`the other origin saw ${hits} requests`);
        const policy = await app.script(
          "return document.querySelectorAll('style').length > 0 || document.styleSheets.length > 0;",
        );
        if (!policy) throw new Error("the page has no styles under the policy");
      } finally {
        server.close();
      }
    },
  );
}

run.finish(main, async (failures) => {
  await app?.close();
  if (failures > 0 && driver?.log.text)
    console.log(`--- WebKitWebDriver said:\n${driver.log.text.slice(-3000)}`);
  driver?.stop();
});
