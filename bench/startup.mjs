#!/usr/bin/env node
// Start-up figures of the real window under Xvfb (software rendering), several runs:
//   - time from process start to the page's first paint (its first contentful paint:
//     WebKit reports no separate first-paint entry) and to the end of its load event;
//   - PSS of all of the app's processes (UI, web, network) a few seconds after start.
// Prints figures only; nothing is asserted.
//
//   node bench/startup.mjs [runs]     (TABRIVO_BUILD picks the build folder, default build/)
import { readdirSync, readFileSync } from "node:fs";
import { binary, Session, sleep, startDriver, until } from "../tests/webdriver/driver.mjs";

const runs = Number(process.argv[2] ?? process.env.TABRIVO_BENCH_RUNS ?? 5);
const SETTLE_MS = 3000;

const ticksPerSecond = 100; // USER_HZ on Linux
const bootTimeMs = Number(/^btime (\d+)$/m.exec(readFileSync("/proc/stat", "utf8"))[1]) * 1000;

function stat(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, "utf8");
  const close = text.lastIndexOf(")");
  const comm = text.slice(text.indexOf("(") + 1, close);
  const fields = text.slice(close + 2).split(" ");
  return {
    pid,
    comm,
    ppid: Number(fields[1]),
    startMs: bootTimeMs + (Number(fields[19]) / ticksPerSecond) * 1000,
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

function pssKiB(pid) {
  try {
    const m = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"));
    return m ? Number(m[1]) : 0;
  } catch {
    return 0;
  }
}

// The app and everything it started, by parent links.
function family(rootPid) {
  const all = processes();
  const members = [all.find((p) => p.pid === rootPid)].filter(Boolean);
  for (let i = 0; i < members.length; i++) {
    for (const p of all) if (p.ppid === members[i].pid && !members.includes(p)) members.push(p);
  }
  return members;
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function once(driver) {
  const session = new Session(driver);
  await session.open();
  const app = await until("the tabrivo process", () =>
    processes().find((p) => p.comm === "tabrivo" && p.ppid === driver.driverPid),
  );
  const page = await until("paint entries", async () => {
    const v = await session.script(`
      const paints = Object.fromEntries(performance.getEntriesByType("paint").map((e) => [e.name, e.startTime]));
      const nav = performance.getEntriesByType("navigation")[0];
      if (!nav || nav.loadEventEnd === 0 || !("first-contentful-paint" in paints)) return null;
      return { origin: performance.timeOrigin, paints, load: nav.loadEventEnd };`);
    return v;
  });
  await sleep(SETTLE_MS);
  const members = family(app.pid);
  const pss = members.map((p) => ({ comm: p.comm, kib: pssKiB(p.pid) }));
  await session.close();
  await until("the app to quit", () => !processes().some((p) => p.pid === app.pid), 10_000).catch(() => {});
  const since = (t) => (t === undefined ? NaN : page.origin + t - app.startMs);
  return {
    firstContentfulPaint: since(page.paints["first-contentful-paint"]),
    load: since(page.load),
    pssMiB: pss.reduce((n, p) => n + p.kib, 0) / 1024,
    pss,
  };
}

const driver = await startDriver();
try {
  console.log(`startup: ${binary}, ${runs} runs, Xvfb :${driver.display}`);
  const results = [];
  for (let i = 0; i < runs; i++) {
    const r = await once(driver);
    results.push(r);
    const parts = r.pss.map((p) => `${p.comm} ${(p.kib / 1024).toFixed(1)}`).join(", ");
    console.log(
      `  run ${i + 1}: first contentful paint ${r.firstContentfulPaint.toFixed(0)} ms, ` +
        `load ${r.load.toFixed(0)} ms, PSS ${r.pssMiB.toFixed(1)} MiB (${parts})`,
    );
  }
  const m = (k) => median(results.map((r) => r[k]));
  console.log(
    `startup median: process start → first contentful paint ${m("firstContentfulPaint").toFixed(0)} ms, ` +
      `→ load event end ${m("load").toFixed(0)} ms; ` +
      `PSS of all processes ${m("pssMiB").toFixed(1)} MiB`,
  );
  console.log("  (process start has 10 ms resolution; runs are under WebDriver automation)");
} finally {
  driver.stop();
}
