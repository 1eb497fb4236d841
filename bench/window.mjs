#!/usr/bin/env node
// The real window as users see it, against a bare WebKitGTK window measured in the same
// interleaved run (bench/window/bare_window.cpp: one static page, nothing else):
//   - configured cold start: process start → the board marks every column complete in the DOM
//     (`data-board-complete`: each shows its counter and the screenful of cards it has room for) →
//     the first X damage after the rendering update that follows, i.e. the first frame on screen
//     that can show it (bench/window/damage_watch.c watches the root window); and the same for
//     `data-board-all`, once the rest of the first pages' cards are drawn below the fold;
//   - PSS of the whole process tree (UI, web, network processes) 3 s after that frame, and its
//     anonymous part, again after the drags;
//   - CPU seconds of each process in the first 10 s after start, and over 60 s of an idle board;
//   - while a card is dragged across every column and back (real pointer input through XTest,
//     bench/window/pointer.c, at a hand's pace), the longest
//     main-thread stretch (gaps in a chain of zero-delay timers) and the longest gap between frames
//     (requestAnimationFrame), for the first drag after start and the ones after it.
// With `--web`, Redmine's own issue list of the same project in Debian's Chromium (logged in through
// the form; bench/redmine_web.mjs) runs in the same rounds, to the list's first frame on screen after
// its HTML was parsed, with its PSS and CPU. `--local` runs against a scripted Redmine on loopback
// instead of the sandbox (bench/local_redmine.mjs; no web UI then).
// Prints figures only. Every wait has its own time-out and the whole run is capped.
//
//   scripts/bench window [runs]       (takes the sandbox lock and the test environment)
//   node bench/window.mjs [runs] [--shots DIR [--shots-only]] [--skip-idle] [--web] [--local] [--marks]
// `--marks` also prints, per round, the page's own timeline: navigation timing and any performance
// marks the page set.
// TABRIVO_BUILD picks the build folder (default build/); TABRIVO_BENCH_BINARY overrides the app
// binary alone (e.g. an older build, with this build's bare window and damage watcher);
// TABRIVO_BENCH_BASELINE adds a second app binary to the same rounds, to compare two builds.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync } from "node:fs";
import { basename, join, resolve } from "node:path";
import {
  build,
  binary as builtBinary,
  sleep,
  startDriver,
  until,
} from "../tests/webdriver/driver.mjs";
import { localRedmine } from "./local_redmine.mjs";
import { redmineWeb } from "./redmine_web.mjs";
import { seedProject } from "./sandbox_project.mjs";

const args = process.argv.slice(2);
const flag = (name) => args.includes(name);
const option = (name) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : undefined;
};
const RUNS = Number(
  args.find((a) => /^\d+$/.test(a)) ?? process.env.TABRIVO_BENCH_RUNS ?? 5,
);
const SHOTS = option("--shots");
const SKIP_IDLE = flag("--skip-idle");
const SHOTS_ONLY = flag("--shots-only");
const LOCAL = flag("--local");
const MARKS = flag("--marks");
const WEB = flag("--web") && !LOCAL;
const APP = process.env.TABRIVO_BENCH_BINARY
  ? resolve(process.env.TABRIVO_BENCH_BINARY)
  : builtBinary;
// Another app binary (an older build, say) measured in the same rounds, so both meet the same load.
const BASELINE = process.env.TABRIVO_BENCH_BASELINE
  ? resolve(process.env.TABRIVO_BENCH_BASELINE)
  : null;
const BARE = join(build, "bench", "bench_bare_window");
const WATCH = join(build, "bench", "bench_damage_watch");
const POINTER = join(build, "bench", "bench_pointer");
const STATUSES = [1, 2, 4, 3];
const local = LOCAL
  ? await localRedmine({ total: 100, statuses: STATUSES })
  : null;
const URL_ = local?.url ?? process.env.TABRIVO_REDMINE_URL;
const KEY = local ? "local" : process.env.TABRIVO_REDMINE_ADMIN_KEY;
const WHOLE_RUN_MS = 30 * 60_000;
const SETTLE_MS = 3000;
const CPU_WINDOW_MS = 10_000;
const IDLE_MS = 60_000;
const DRAGS = 3;

for (const f of [APP, BARE, WATCH, POINTER, ...(BASELINE ? [BASELINE] : [])])
  if (!existsSync(f)) throw new Error(`${f} is missing: build first`);
if (!URL_ || !KEY) {
  console.error(
    "TABRIVO_REDMINE_URL / TABRIVO_REDMINE_ADMIN_KEY unset: run it through scripts/bench",
  );
  process.exit(2);
}
setTimeout(() => {
  console.error(
    `window bench: longer than ${WHOLE_RUN_MS / 60_000} min, stopping`,
  );
  process.exit(1);
}, WHOLE_RUN_MS).unref();

// ---- processes ---------------------------------------------------------------------------------

const TICKS = 100; // USER_HZ
function stat(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, "utf8");
  const close = text.lastIndexOf(")");
  const f = text.slice(close + 2).split(" ");
  return {
    pid,
    comm: text.slice(text.indexOf("(") + 1, close),
    ppid: Number(f[1]),
    cpuS: (Number(f[11]) + Number(f[12])) / TICKS,
    startTicks: Number(f[19]),
  };
}
function processes() {
  const out = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      out.push(stat(Number(name)));
    } catch {
      /* gone */
    }
  }
  return out;
}
/** The process and everything it started, by parent links. */
function family(root) {
  const all = processes();
  const members = all.filter((p) => p.pid === root);
  for (let i = 0; i < members.length; i++)
    for (const p of all)
      if (p.ppid === members[i].pid && !members.includes(p)) members.push(p);
  return members;
}
/** Wall-clock ms of a process's start (10 ms resolution: boot-relative ticks against /proc/uptime). */
function startedAtMs(proc) {
  const uptime = Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]);
  return Date.now() - uptime * 1000 + (proc.startTicks / TICKS) * 1000;
}
/**
 * PSS of a process in MiB, whole and its anonymous part: the process's own heap, stacks and JIT code.
 * The rest is mostly library code, shared with every other process on the machine that maps the
 * same pages, so it moves with whatever else runs there.
 */
function pssMiB(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    const field = (name) =>
      Number(new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(text)?.[1] ?? 0) /
      1024;
    return { pss: field("Pss"), anon: field("Pss_Anon") };
  } catch {
    return { pss: 0, anon: 0 };
  }
}
/** The sum of an object's values (per-process figures). */
const sum = (o) => Object.values(o).reduce((a, b) => a + b, 0);
/** PSS and its anonymous part in MiB by kind of process ("tabrivo", "web", …). */
function treeMemory(members) {
  const pss = {};
  const anon = {};
  for (const p of members) {
    const m = pssMiB(p.pid);
    pss[kind(p)] = (pss[kind(p)] ?? 0) + m.pss;
    anon[kind(p)] = (anon[kind(p)] ?? 0) + m.anon;
  }
  return { pss, anon };
}
/** "tabrivo", "bare", "web", "network", …: from the full program name (comm is cut at 15 characters). */
function kind(proc) {
  let cmdline = "";
  try {
    cmdline = readFileSync(`/proc/${proc.pid}/cmdline`, "utf8");
  } catch {
    /* gone */
  }
  // Chromium's children rewrite their command line into one space-separated text.
  const name =
    cmdline.split("\0")[0].split(" ")[0].split("/").pop() || proc.comm;
  if (name === "bench_bare_window") return "bare";
  if (name === basename(APP) || (BASELINE && name === basename(BASELINE)))
    return "tabrivo";
  if (name === "chromium" || name.startsWith("playwright_chromium")) {
    const type = /--type=([\w-]+)/.exec(cmdline)?.[1];
    return type ? `chromium-${type}` : "chromium";
  }
  return name.replace(/^WebKit(\w+)Process$/, (_, k) => k.toLowerCase());
}

// ---- X damage -----------------------------------------------------------------------------------

/** Starts the damage watcher on the driver's display; `after(t)` resolves with the first report after t. */
async function watchDamage(env) {
  const child = spawn(WATCH, ["600"], {
    env,
    stdio: ["pipe", "pipe", "inherit"],
  });
  const times = [];
  let buffer = "";
  let ready = false;
  child.stdout.on("data", (d) => {
    buffer += d;
    const lines = buffer.split("\n");
    buffer = lines.pop();
    for (const line of lines) {
      if (line.startsWith("ready")) ready = true;
      else times.push(Number(line.split(" ")[0]));
    }
  });
  await until("the damage watcher", () => ready, 10_000);
  return {
    after: (t, ms = 20_000) =>
      until("a frame on screen", () => times.find((x) => x > t), ms),
    count: (from, to) => times.filter((x) => x > from && x <= to).length,
    stop: () => child.stdin.end(),
  };
}

// ---- sessions -----------------------------------------------------------------------------------

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";
const APPS = {
  tabrivo: {
    name: "Tabrivo",
    binary: APP,
    args: ["--automation"],
    comm: basename(APP).slice(0, 15),
  },
  bare: {
    name: "BareWindow",
    binary: BARE,
    args: ["--automation"],
    comm: "bench_bare_wind",
  },
  bareOff: {
    name: "BareWindow",
    binary: BARE,
    args: ["--automation", "--acceleration=never"],
    comm: "bench_bare_wind",
  },
};
const LABEL = {
  tabrivo: "tabrivo",
  bare: "bare (defaults)",
  bareOff: "bare (acceleration off)",
  baseline: "tabrivo (baseline)",
  web: "Redmine web (Chromium)",
};
if (BASELINE)
  APPS.baseline = {
    ...APPS.tabrivo,
    binary: BASELINE,
    comm: basename(BASELINE).slice(0, 15),
  };
const isApp = (k) => k === "tabrivo" || k === "baseline";
const WEB_LIST =
  "/projects/bench100/issues?set_filter=1&status_id=*&per_page=100";
let webStart = null;

/** A started contender: the WebDriver session of a WebKit window, or Redmine's list in Chromium. */
async function launch(driver, appKey) {
  if (appKey === "web") {
    const w = await webStart(driver.env, WEB_LIST);
    return {
      pid: w.browserPid,
      startMs: w.startMs,
      // Its frame counts from the mark itself.
      complete: async () => {
        const t = await w.complete();
        return { t, from: t };
      },
      close: w.close,
    };
  }
  const session = await open(driver, APPS[appKey]);
  return {
    pid: session.proc.pid,
    startMs: session.startMs,
    complete: () => completeAt(session),
    close: session.close,
    session,
  };
}

async function open(driver, app) {
  const before = new Set(processes().map((p) => p.pid));
  const value = await driver.wd(
    "POST",
    "/session",
    {
      capabilities: {
        alwaysMatch: {
          browserName: app.name,
          "webkitgtk:browserOptions": { binary: app.binary, args: app.args },
        },
      },
    },
    30_000,
  );
  const id = value.sessionId;
  const proc = await until("the app process", () =>
    processes().find(
      (p) =>
        p.comm === app.comm &&
        p.ppid === driver.driverPid &&
        !before.has(p.pid),
    ),
  );
  const call = (method, path, body, ms) =>
    driver.wd(method, `/session/${id}${path}`, body, ms);
  const script = (body, a = [], ms) =>
    call("POST", "/execute/sync", { script: body, args: a }, ms);
  const asyncScript = (body, a = [], ms) =>
    call("POST", "/execute/async", { script: body, args: a }, ms);
  return {
    id,
    proc,
    call,
    script,
    asyncScript,
    startMs: startedAtMs(proc),
    close: async () => {
      await driver.wd("DELETE", `/session/${id}`).catch(() => {});
      await until(
        "the app to quit",
        () => !processes().some((p) => p.pid === proc.pid),
        15_000,
      ).catch(() => {});
    },
    bridge: async (request) =>
      JSON.parse(
        await asyncScript(
          `const done = arguments[arguments.length - 1];
           window.webkit.messageHandlers.tabrivo.postMessage(arguments[0]).then(done, (e) => done(JSON.stringify({ err: String(e) })));`,
          [JSON.stringify(request)],
        ),
      ),
  };
}

/**
 * Wall-clock ms at which the page set its complete marker (observed as it happens), and from when its
 * frame counts: the next animation frame, i.e. the rendering update that draws it (a frame sent just
 * before the marker must not count as its frame). The board's second marker, every card drawn, is
 * observed the same way and kept in the page for later.
 */
function markerTime(session) {
  return session.asyncScript(
    `const done = arguments[arguments.length - 1];
     const wall = () => performance.timeOrigin + performance.now();
     const watch = (name, then) => {
       const seen = () => document.querySelector("[" + name + "]");
       const found = () => { const t = wall(); requestAnimationFrame(() => then({ t, from: wall(), late: false })); };
       if (seen()) { found(); return; }
       new MutationObserver((_, o) => { if (seen()) { o.disconnect(); found(); } })
         .observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: [name] });
     };
     const marker = document.querySelector("[data-board-complete]");
     if (marker) {
       const v = marker.getAttribute("data-board-complete");
       done({ t: v ? Number(v) : wall(), from: v ? Number(v) : wall(), late: !v });
       return;
     }
     watch("data-board-complete", (m) => {
       watch("data-board-all", (all) => { window.__benchAll = all; });
       done(m);
     });`,
    [],
    60_000,
  );
}

// The bare page marks itself on its load event, which may come before the observer is in place, so it
// writes the time into the marker; the board's marker is empty and must be seen as it appears.
async function completeAt(session) {
  const m = await until(
    "the complete marker",
    () => markerTime(session),
    60_000,
  );
  if (m.late)
    throw new Error("the page was complete before the observer was in place");
  return m;
}

/**
 * When the board held every card of its first pages (after its first screenful), as `markerTime`;
 * null from a build that draws them all at once and has no such marker.
 */
function allCardsAt(session) {
  return until(
    "every card drawn",
    () => session.script("return window.__benchAll ?? null;"),
    5_000,
  ).catch(() => null);
}

/**
 * The page's own timeline (ms after the page began): navigation timing and any performance marks
 * the page set. (WebKit gives no resource timing for the app's own scheme.)
 */
function pageMarks(session) {
  return session.script(`
    const at = {};
    const n = performance.getEntriesByType("navigation")[0];
    if (n) Object.assign(at, { "HTML served": n.responseEnd, "DOM interactive": n.domInteractive, "DOMContentLoaded": n.domContentLoadedEventStart });
    for (const m of performance.getEntriesByType("mark")) at[m.name] = m.startTime;
    return { origin: performance.timeOrigin, at };`);
}

function cpuOf(members) {
  const out = {};
  for (const p of members) {
    try {
      const k = kind(p);
      out[k] = (out[k] ?? 0) + stat(p.pid).cpuS;
    } catch {
      /* gone */
    }
  }
  return out;
}

// ---- drag ---------------------------------------------------------------------------------------

/** Real pointer input (bench/window/pointer.c) on the driver's display; `run(lines)` resolves once all ran. */
function pointer(env) {
  const child = spawn(POINTER, [], { env, stdio: ["pipe", "pipe", "inherit"] });
  let done = 0;
  child.stdout.on("data", (d) => (done += String(d).split("\n").length - 1));
  return {
    run: async (lines) => {
      const target = done + lines.length;
      child.stdin.write(lines.join("\n") + "\n");
      await until("the pointer", () => done >= target, 120_000);
    },
    stop: () => child.stdin.end(),
  };
}

/**
 * Drags the first card of the first column over a card of every other column and back, then drops
 * it, with real pointer events at a hand's pace (a step every 16 ms, a rest over each card).
 */
async function drag(session, env) {
  const hand = pointer(env);
  try {
    // Where the page sits on the screen: a move to a known point, as the page saw it.
    await session.script(
      `window.__seen = null; addEventListener("pointermove", (e) => (window.__seen = [e.clientX, e.clientY]));`,
    );
    await hand.run(["move 700 450", "sleep 50", "move 701 451"]);
    const seen = await until("the page to see the pointer", () =>
      session.script("return window.__seen"),
    );
    const dx = 701 - seen[0];
    const dy = 451 - seen[1];
    const geometry = await session.script(`
      const cols = [...document.querySelectorAll("[data-testid=board-columns] > section")];
      const centre = (e) => { const r = e.getBoundingClientRect(); return [Math.round(r.x + r.width / 2), Math.round(r.y + Math.min(r.height / 2, 40))]; };
      return cols.map((c) => [...c.querySelectorAll("[data-issue-id]")].slice(0, 3).map(centre));`);
    if (!geometry[0]?.length) {
      const shown = await session.script(
        "return document.body.innerText.slice(0, 400)",
      );
      throw new Error(
        `no card to drag; the page shows: ${JSON.stringify(shown)}`,
      );
    }
    const [source] = geometry[0];
    const stops = geometry
      .slice(1)
      .map((cards) => cards[Math.min(2, cards.length - 1)])
      .filter(Boolean);
    const lines = [];
    const moveTo = ([x, y]) =>
      lines.push(`move ${x + dx} ${y + dy}`, "sleep 16");
    moveTo(source);
    lines.push("sleep 100", "down");
    for (let i = 1; i <= 4; i++) moveTo([source[0] + 3 * i, source[1] + 3 * i]);
    let at = [source[0] + 12, source[1] + 12];
    for (const stop of [...stops, source]) {
      const steps = 20;
      for (let i = 1; i <= steps; i++)
        moveTo([
          Math.round(at[0] + ((stop[0] - at[0]) * i) / steps),
          Math.round(at[1] + ((stop[1] - at[1]) * i) / steps),
        ]);
      lines.push("sleep 150");
      at = stop;
    }
    lines.push("up");

    await session.script(`
      const p = (window.__dragProbe = { task: 0, frame: 0, dragged: false, run: true });
      let lastTick = performance.now();
      const tick = () => { const n = performance.now(); p.task = Math.max(p.task, n - lastTick); lastTick = n; if (p.run) setTimeout(tick, 0); };
      setTimeout(tick, 0);
      let lastFrame = performance.now();
      const frame = (n) => { p.frame = Math.max(p.frame, n - lastFrame); lastFrame = n;
        if (document.querySelector(".dragging-overlay-wrapper")) p.dragged = true; if (p.run) requestAnimationFrame(frame); };
      requestAnimationFrame(frame);`);
    const from = Date.now();
    await hand.run(lines);
    const inputMs = Date.now() - from;
    // The page may still be working through what it was given.
    await until(
      "the drop",
      () =>
        session.script(
          "return !document.querySelector('.dragging-overlay-wrapper')",
        ),
      60_000,
    );
    await sleep(500);
    const probe = await session.script(
      "const p = window.__dragProbe; p.run = false; return p;",
    );
    return { ...probe, inputMs };
  } finally {
    hand.stop();
  }
}

// ---- one run --------------------------------------------------------------------------------------

async function once(driver, appKey, { idle, drags }) {
  const damage = await watchDamage(driver.env);
  const app = await launch(driver, appKey);
  try {
    const mark = await app.complete();
    const complete = mark.t;
    const shown = await damage.after(mark.from);
    const all = isApp(appKey) ? await allCardsAt(app.session) : null;
    const allShown = all && (await damage.after(all.from));
    const marks = MARKS && app.session ? await pageMarks(app.session) : null;
    await sleep(SETTLE_MS);
    const members = family(app.pid);
    const { pss, anon } = treeMemory(members);
    await sleep(Math.max(0, app.startMs + CPU_WINDOW_MS - Date.now()));
    const cpu10 = cpuOf(family(app.pid));
    let idleCpu = null;
    let idleFrames = null;
    if (idle) {
      const from = Date.now();
      const before = cpuOf(family(app.pid));
      await sleep(IDLE_MS);
      const after = cpuOf(family(app.pid));
      idleCpu = Object.fromEntries(
        Object.entries(after).map(([k, v]) => [k, v - (before[k] ?? 0)]),
      );
      idleFrames = damage.count(from, Date.now());
    }
    const dragged = [];
    for (let i = 0; i < drags; i++)
      dragged.push(await drag(app.session, driver.env));
    const afterDrags = drags ? treeMemory(family(app.pid)) : null;
    return {
      domComplete: complete - app.startMs,
      firstFrame: shown - app.startMs,
      allFrame: isApp(appKey) ? (all ? allShown : shown) - app.startMs : null,
      pss,
      pssTotal: sum(pss),
      anon,
      anonTotal: sum(anon),
      cpu10,
      idleCpu,
      idleFrames,
      dragged,
      afterDrags,
      marks: marks && {
        "page start": marks.origin - app.startMs,
        ...marks.at,
        complete: complete - marks.origin,
        frame: shown - marks.origin,
      },
    };
  } finally {
    await app.close();
    damage.stop();
  }
}

// ---- figures --------------------------------------------------------------------------------------

const sorted = (xs) => [...xs].sort((a, b) => a - b);
const median = (xs) => {
  const s = sorted(xs);
  return s.length % 2
    ? s[(s.length - 1) / 2]
    : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const spread = (xs, digits = 0, unit = "") =>
  `median ${median(xs).toFixed(digits)}${unit} (min–max ${sorted(xs)[0].toFixed(digits)}–${sorted(xs).at(-1).toFixed(digits)}${unit}, n ${xs.length})`;
const cpuText = (c) =>
  Object.entries(c)
    .map(([k, v]) => `${k} ${v.toFixed(2)}`)
    .join(", ");

function report(results) {
  const keys = Object.keys(results);
  const floor = (r, i, field) => results.bare[i]?.[field];
  console.log(
    "\n== figures (ms after process start; ratios to the bare window of the same round) ==",
  );
  for (const [field, what, floorField = field] of [
    [
      "domComplete",
      "complete in the DOM: every column shows its first screenful (bare: load event)",
    ],
    ["firstFrame", "first frame on screen after it"],
    [
      "allFrame",
      "first frame after every card of the first pages is drawn too",
      "firstFrame",
    ],
  ]) {
    console.log(`${what}:`);
    for (const k of keys.filter((k) => results[k][0][field] != null)) {
      const xs = results[k].map((r) => r[field]);
      const ratios = results[k].map(
        (r, i) => r[field] / floor(r, i, floorField),
      );
      console.log(
        `  ${LABEL[k].padEnd(24)} ${spread(xs, 0, " ms")}; × bare ${spread(ratios, 2)}`,
      );
    }
  }
  if (results.web?.length)
    for (const k of keys.filter(isApp)) {
      const ratios = results[k].map(
        (r, i) => r.firstFrame / results.web[i].firstFrame,
      );
      console.log(
        `  ${LABEL[k].padEnd(24)} first frame × Redmine web of the same round ${spread(ratios, 2)}`,
      );
    }
  for (const [what, total, byProcess] of [
    ["PSS of the process tree, 3 s after the first frame:", "pssTotal", "pss"],
    [
      "  of which anonymous (each process's own; the rest, mostly library code, is shared with other processes on the machine and moves with them):",
      "anonTotal",
      "anon",
    ],
  ]) {
    console.log(what);
    for (const k of keys) {
      const xs = results[k].map((r) => r[total]);
      const ratios = results[k].map((r, i) => r[total] / floor(r, i, total));
      const parts = Object.keys(results[k][0][byProcess])
        .map(
          (p) =>
            `${p} ${median(results[k].map((r) => r[byProcess][p] ?? 0)).toFixed(0)}`,
        )
        .join(", ");
      console.log(
        `  ${LABEL[k].padEnd(24)} ${spread(xs, 0, " MiB")}; × bare ${spread(ratios, 2)}; [${parts}]`,
      );
    }
  }
  console.log(
    "CPU seconds in the first 10 s after start, per process (median of the runs):",
  );
  for (const k of keys) {
    const names = Object.keys(results[k][0].cpu10);
    const med = Object.fromEntries(
      names.map((n) => [n, median(results[k].map((r) => r.cpu10[n] ?? 0))]),
    );
    const total = results[k].map((r) => sum(r.cpu10));
    console.log(
      `  ${LABEL[k].padEnd(24)} ${cpuText(med)}; all ${spread(total, 2, " s")}`,
    );
  }
  if (!SKIP_IDLE) {
    console.log(
      `CPU seconds over ${IDLE_MS / 1000} s of an idle board (first run), per process; frames drawn:`,
    );
    for (const k of keys) {
      const r = results[k][0];
      if (r.idleCpu)
        console.log(
          `  ${LABEL[k].padEnd(24)} ${cpuText(r.idleCpu)}; damage reports ${r.idleFrames}`,
        );
    }
  }
  for (const k of keys.filter(isApp)) {
    const after = results[k].map((r) => r.afterDrags).filter(Boolean);
    if (!after.length) continue;
    const parts = Object.keys(after[0].anon)
      .map((p) => `${p} ${median(after.map((m) => m.anon[p] ?? 0)).toFixed(0)}`)
      .join(", ");
    const whole = spread(
      after.map((m) => sum(m.pss)),
      0,
      " MiB",
    );
    const own = spread(
      after.map((m) => sum(m.anon)),
      0,
      " MiB",
    );
    console.log(
      `PSS after the drags (${LABEL[k]}): ${whole}; anonymous ${own}; [${parts}]`,
    );
  }
  for (const k of keys.filter(isApp)) {
    const drags = results[k].flatMap((r) =>
      r.dragged.map((d, i) => ({ ...d, i })),
    );
    if (!drags.length) continue;
    console.log(`dragging a card across every column and back (${LABEL[k]}):`);
    for (const [label, pick] of [
      ["first drag after start", (d) => d.i === 0],
      ["later drags", (d) => d.i > 0],
    ]) {
      const ds = drags.filter(pick);
      if (!ds.length) continue;
      const seen = ds.filter((d) => d.dragged).length;
      console.log(
        `  ${label}: longest main-thread stretch ${spread(
          ds.map((d) => d.task),
          0,
          " ms",
        )}; longest frame gap ${spread(
          ds.map((d) => d.frame),
          0,
          " ms",
        )}; drag overlay seen in ${seen}/${ds.length}`,
      );
    }
  }
}

// ---- screenshots ----------------------------------------------------------------------------------

function shoot(env, file) {
  return new Promise((done, fail) => {
    const c = spawn("import", ["-window", "root", file], {
      env,
      stdio: "inherit",
    });
    c.on("exit", (code) =>
      code === 0 ? done() : fail(new Error(`import exited ${code}`)),
    );
  });
}

// ---- main -----------------------------------------------------------------------------------------

const projectId = local
  ? local.projectId
  : await seedProject({
      url: URL_,
      key: KEY,
      identifier: "bench100",
      name: "Bench 100",
      total: 100,
      statuses: STATUSES,
    });
const columns = STATUSES.map((status_id, i) => ({
  id: `bench_${i}`,
  title: `Status ${status_id}`,
  status_id,
}));
const driver = await startDriver();
try {
  console.log(
    `window bench: ${APP} against ${BARE}, ${RUNS} interleaved rounds, Xvfb :${driver.display}`,
  );
  // A configured store: the sandbox server, the project chosen, four status columns.
  const configure = async (theme) => {
    const s = await open(driver, APPS.tabrivo);
    await until("the bridge", () =>
      s.script("return !!window.webkit?.messageHandlers?.tabrivo"),
    );
    for (const request of [
      {
        cmd: "save_config_velk",
        args: {
          data: { url: URL_, api_key: KEY, last_project_id: projectId, theme },
        },
      },
      { cmd: "save_columns_velk", args: { columns } },
    ]) {
      const reply = await s.bridge(request);
      if ("err" in reply) throw new Error(`${request.cmd}: ${reply.err}`);
    }
    await s.close();
  };
  await configure("light");

  if (SHOTS) {
    mkdirSync(SHOTS, { recursive: true });
    for (const theme of ["light", "dark"]) {
      await configure(theme);
      const damage = await watchDamage(driver.env);
      const s = await open(driver, APPS.tabrivo);
      await damage.after((await completeAt(s)).from);
      // Long enough for the shell's own loads and transitions to end.
      await sleep(3 * SETTLE_MS);
      const file = join(SHOTS, `board-${theme}.png`);
      await shoot(driver.env, file);
      console.log(`screenshot: ${file}`);
      await s.close();
      damage.stop();
    }
    await configure("light");
  }
  if (!SHOTS_ONLY && WEB) webStart = await redmineWeb(URL_, KEY);
  if (!SHOTS_ONLY) await measure(driver);
} finally {
  driver.stop();
  await local?.close();
}

async function measure(driver) {
  // One start of each first, so every measured one finds the store and WebKit's caches as a user would.
  const contenders = [...Object.keys(APPS), ...(webStart ? ["web"] : [])];
  for (const k of contenders) await once(driver, k, { idle: false, drags: 0 });
  const results = Object.fromEntries(contenders.map((k) => [k, []]));
  for (let round = 0; round < RUNS; round++) {
    const order = Object.keys(results);
    for (let i = 0; i < round % order.length; i++) order.push(order.shift());
    for (const k of order) {
      const r = await once(driver, k, {
        idle: round === 0 && !SKIP_IDLE,
        drags: isApp(k) ? DRAGS : 0,
      });
      results[k].push(r);
      const d = r.dragged
        .map((x) => `${x.task.toFixed(0)}/${x.frame.toFixed(0)}`)
        .join(" ");
      console.log(
        `  round ${round + 1} ${LABEL[k].padEnd(24)} complete ${r.domComplete.toFixed(0)} ms, frame ${r.firstFrame.toFixed(0)} ms, ${r.allFrame != null ? `every card ${r.allFrame.toFixed(0)} ms, ` : ""}` +
          `PSS ${r.pssTotal.toFixed(0)} MiB (anonymous ${r.anonTotal.toFixed(0)}), CPU 10 s: ${cpuText(r.cpu10)}${d ? `; drags (task/frame ms) ${d}` : ""}`,
      );
      if (r.marks)
        console.log(
          "    page marks (ms after the page began; page start after process start): " +
            Object.entries(r.marks)
              .sort((a, b) => a[1] - b[1])
              .map(([name, t]) => `${name} ${t.toFixed(0)}`)
              .join(", "),
        );
    }
  }
  report(results);
  console.log(
    "(process start has 10 ms resolution; each app runs under WebDriver automation)",
  );
}
