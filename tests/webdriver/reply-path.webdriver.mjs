#!/usr/bin/env node
// The reply path of the real window under a slow server. First, in each window, a reply
// that comes after a long silence. Then, run many times: a status change
// whose request hangs past the point where WebKit lets go of the script context its
// message came in, then one whose reply trickles in, and large issue lists behind them,
// all replied long after their messages while the page keeps posting small ones. Every
// window must answer all of them and stay alive (this sequence used to kill the window
// with SIGSEGV in about one run in three).
//
// Several windows run the sequence side by side (each its own Xvfb and driver), so that
// many runs fit in a few minutes: one run cannot be shorter than WebKit's ten seconds.
//
//   node tests/webdriver/reply-path.webdriver.mjs   (TABRIVO_BUILD picks the build folder)
// TABRIVO_REPLY_WINDOWS (default 3) and TABRIVO_REPLY_RUNS (runs in all, default 24)
// change the load; no sandbox needed.
import { existsSync } from "node:fs";
import { createServer } from "node:http";
import { binary, scriptRun, Session, sleep, startDriver } from "./driver.mjs";

const WINDOWS = Number(process.env.TABRIVO_REPLY_WINDOWS ?? 3);
const RUNS = Number(process.env.TABRIVO_REPLY_RUNS ?? 24);
const HANG_MS = 12_000; // past WebKit's ten-second release of the shared script context
const TRICKLE_MS = 2_000;
const QUIET_MS = 11_000;
const LISTS = 4;
// No run starts after this; the cap below ends the script whatever happens.
const START_BUDGET_MS = 130_000;
const WHOLE_RUN_MS = 200_000;

const windows = [];
const script = scriptRun("reply-path webdriver", WHOLE_RUN_MS, {
  onCap: () => {
    for (const w of windows) w.driver.stop();
  },
});

// A board's page of 100 issues with long descriptions (about 2 MB): replies of the size
// the board really gets.
const bigIssueList = JSON.stringify({
  issues: Array.from({ length: 100 }, (_, i) => ({
    id: i + 1,
    subject: `Issue ${i + 1}`,
    description: "Lorem ipsum dolor sit amet. ".repeat(700),
    status: { id: 1, name: "New" },
  })),
  total_count: 100,
});

// A Redmine of our own: issue 1's update hangs, issue 2's trickles its body byte by
// byte, and the issue list comes at once but large.
function scriptedRedmine() {
  const open = new Set();
  const server = createServer((req, res) => {
    open.add(res);
    res.on("close", () => open.delete(res));
    if (req.method === "PUT" && req.url.startsWith("/issues/1.json")) {
      setTimeout(() => res.writeHead(204).end(), HANG_MS);
      return;
    }
    if (req.method === "PUT" && req.url.startsWith("/issues/2.json")) {
      const body = "{}" + " ".repeat(18);
      res.writeHead(200, {
        "content-type": "application/json",
        "content-length": body.length,
      });
      let i = 0;
      const tick = setInterval(() => {
        if (i >= body.length || res.destroyed)
          return (clearInterval(tick), res.end());
        res.write(body[i++]);
      }, TRICKLE_MS / body.length);
      return;
    }
    if (req.method === "GET" && req.url.startsWith("/issues.json")) {
      res
        .writeHead(200, { "content-type": "application/json" })
        .end(bigIssueList);
      return;
    }
    res.writeHead(404).end();
  });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () =>
      resolve({
        url: `http://127.0.0.1:${server.address().port}`,
        close: () => {
          for (const res of open) res.destroy();
          server.close();
        },
      }),
    ),
  );
}

// Posts a message without waiting; the page keeps the outcome for `collect`.
const post = (app, slot, request) =>
  app.script(
    `window.__replies = window.__replies || {};
     window.__replies[arguments[0]] = null;
     window.webkit.messageHandlers.tabrivo.postMessage(arguments[1]).then(
       (text) => (window.__replies[arguments[0]] = text),
       (e) => (window.__replies[arguments[0]] = JSON.stringify({ err: "transport: " + e })));`,
    [slot, JSON.stringify(request)],
  );

// What a reply said, in brief (the 2 MB lists stay in the page and are let go).
const collect = (app, slot) =>
  app.script(
    `const r = window.__replies[arguments[0]];
     if (r === null || r === undefined) return null;
     delete window.__replies[arguments[0]];
     const v = typeof r === "string" ? JSON.parse(r) : { err: "not a text: " + typeof r };
     return JSON.stringify({ ok: "ok" in v, err: v.err ?? null, issues: v.ok?.issues?.length ?? null });`,
    [slot],
  );

async function waitForReply(app, slot, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const text = await collect(app, slot);
    if (text !== null) return JSON.parse(text);
    await sleep(200);
  }
  throw new Error(`no reply to ${slot} within ${ms} ms`);
}

async function openWindow(redmine) {
  const driver = await startDriver();
  const w = { driver, app: null, name: `:${driver.display}` };
  windows.push(w);
  w.app = await new Session(driver).open();
  const setup = await w.app.bridge({
    cmd: "setup_redmine",
    args: { url: redmine.url, apiKey: "k" },
  });
  if (!("ok" in setup))
    throw new Error(`setup_redmine: ${JSON.stringify(setup)}`);
  return w;
}

// One run: the two status changes and the lists, a quiet spell until WebKit has let go
// of the context they came in, then small messages (as the board's polls are) while
// the replies arrive.
async function runOnce({ app }, run) {
  const slot = (what) => `${what}${run}`;
  await post(app, slot("hang"), {
    cmd: "update_issue_velk",
    args: { issueId: 1, issueData: { status_id: 2 } },
  });
  await sleep(300);
  await post(app, slot("trickle"), {
    cmd: "update_issue_velk",
    args: { issueId: 2, issueData: { status_id: 3 } },
  });
  for (let i = 0; i < LISTS; i++)
    await post(app, slot(`list${i}.`), { cmd: "get_issues_velk", args: {} });
  await sleep(QUIET_MS);
  await app.script(
    `window.__pings = setInterval(() =>
       window.webkit.messageHandlers.tabrivo.postMessage(arguments[0]), 40);`,
    [JSON.stringify({ cmd: "get_config_velk", args: {} })],
  );
  try {
    const hang = await waitForReply(app, slot("hang"), HANG_MS + 10_000);
    const trickle = await waitForReply(
      app,
      slot("trickle"),
      TRICKLE_MS + 20_000,
    );
    if (!hang.ok || !trickle.ok)
      throw new Error(
        `status changes: ${JSON.stringify(hang)} ${JSON.stringify(trickle)}`,
      );
    for (let i = 0; i < LISTS; i++) {
      const list = await waitForReply(app, slot(`list${i}.`), 20_000);
      if (list.issues !== 100)
        throw new Error(`list ${i}: ${JSON.stringify(list).slice(0, 200)}`);
    }
  } finally {
    await app.script("clearInterval(window.__pings);").catch(() => {});
  }
  // The window is still there and answers at once.
  const config = await app.bridge({ cmd: "get_config_velk", args: {} });
  if (!("ok" in config))
    throw new Error(`get_config_velk: ${JSON.stringify(config)}`);
}

// A reply long after its message with nothing posted since, so WebKit has let go of the
// context the message came in and no newer message says which one is shared now.
async function replyAlone({ app, name }) {
  await post(app, "alone", {
    cmd: "update_issue_velk",
    args: { issueId: 1, issueData: { status_id: 2 } },
  });
  const alone = await waitForReply(app, "alone", HANG_MS + 10_000);
  if (!alone.ok) throw new Error(`a lone late reply: ${JSON.stringify(alone)}`);
  console.log(`  ok   a lone late reply (window ${name})`);
}

// Takes runs from the shared count until it is used up or the time is; a window that
// fails stops (a dead window fails every later run the same way).
async function keepRunning(w, next, t0) {
  for (;;) {
    if (Date.now() - t0 > START_BUDGET_MS) return;
    const run = next();
    if (run === null) return;
    const t = Date.now();
    try {
      await runOnce(w, run);
      console.log(
        `  ok   run ${run} (window ${w.name}): all replied, window alive (${Date.now() - t} ms)`,
      );
    } catch (error) {
      script.fail();
      console.log(
        `  FAIL run ${run} (window ${w.name}): ${error instanceof Error ? error.message : error}`,
      );
      if (w.driver.log.text)
        console.log(
          `--- WebKitWebDriver said:\n${w.driver.log.text.slice(-2000)}`,
        );
      return;
    }
  }
}

async function main() {
  if (!existsSync(binary))
    throw new Error(`${binary} is missing: build it first`);
  const redmine = await scriptedRedmine();
  try {
    // One after another: each takes the next free display.
    for (let i = 0; i < WINDOWS; i++) await openWindow(redmine);
    await Promise.all(windows.map(replyAlone));
    console.log(
      `reply-path webdriver: ${binary}, ${WINDOWS} windows, up to ${RUNS} runs`,
    );
    let started = 0;
    const next = () => (started < RUNS ? ++started : null);
    const t0 = Date.now();
    await Promise.all(windows.map((w) => keepRunning(w, next, t0)));
    const passed = started - script.failures;
    console.log(
      `reply-path webdriver: ${passed} of ${started} runs passed in ${Math.round((Date.now() - t0) / 1000)} s`,
    );
    if (started < WINDOWS) {
      script.fail();
      console.log(`  FAIL only ${started} runs started`);
    }
  } finally {
    redmine.close();
  }
}

script.finish(main, async () => {
  for (const w of windows) await w.app?.close();
  for (const w of windows) w.driver.stop();
});
