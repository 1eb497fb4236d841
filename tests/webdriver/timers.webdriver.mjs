#!/usr/bin/env node
// A timer in the real window: started from a card on the board, it survives a restart of the
// app and has counted the time the app was closed; stopping it with the 15-minute step proposes
// 0:15, and the entry it logs shows over REST with the chosen activity and today's date.
//
//   node tests/webdriver/timers.webdriver.mjs   (TABRIVO_BUILD picks the build folder, default build/)
// Needs the sandbox's env file; skipped without it unless TABRIVO_REQUIRE_SANDBOX=1. The entry it
// logs is removed again at the end.
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  binary,
  build,
  sandboxOrSkip,
  scriptRun,
  Session,
  sleep,
  startDriver,
  until,
} from "./driver.mjs";

const WHOLE_RUN_MS = 150_000;
const CLOSED_MS = 4000;
const DEVELOPMENT = 9;
const COLUMNS = [
  { id: "col_todo", title: "To do", status_id: 1 },
  { id: "col_progress", title: "In progress", status_id: 2 },
  { id: "col_review", title: "Review", status_id: 4 },
  { id: "col_done", title: "Done", status_id: 3 },
];

const { url: redmineUrl, key: apiKey } = sandboxOrSkip("timers webdriver");

let driver = null;
let app = null;
let loggedId = null;

const run = scriptRun("timers webdriver", WHOLE_RUN_MS, {
  onCap: () => driver?.stop(),
  stopOnFailure: true,
});
const { step } = run;

async function rest(path, options = {}) {
  const res = await fetch(redmineUrl + path, {
    ...options,
    headers: {
      "X-Redmine-API-Key": apiKey,
      "Content-Type": "application/json",
    },
    signal: AbortSignal.timeout(15_000),
  });
  if (!res.ok)
    throw new Error(`${options.method ?? "GET"} ${path}: ${res.status}`);
  const text = await res.text();
  return text ? JSON.parse(text) : null;
}

const pad = (n) => String(n).padStart(2, "0");
const today = () => {
  const d = new Date();
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
};
const present = (css) => app.has(css);
const visible = (css) => until(css, () => present(css));
const textOf = (css) => app.textOf(css);
const timers = async () =>
  JSON.parse(
    await app.script('return localStorage.getItem("active_timers") || "[]"'),
  );
const seconds = (text) =>
  text.split(":").reduce((s, part) => s * 60 + Number(part), 0);

async function bridge(cmd, args) {
  const reply = await app.bridge({ cmd, args });
  if ("err" in reply) throw new Error(`${cmd}: ${reply.err}`);
  return reply.ok;
}

async function main() {
  if (!existsSync(binary))
    throw new Error(`${binary} is missing: build it first`);
  driver = await startDriver();
  app = await new Session(driver).open();
  console.log(`timers webdriver: ${binary} on :${driver.display}`);
  let issueId = 0;
  let startedAt = 0;

  await step("a card's start button starts a running timer", async () => {
    await bridge("save_config_velk", {
      data: { url: redmineUrl, api_key: apiKey },
    });
    await bridge("save_config_velk", {
      data: {
        language: "en",
        timer_rounding_minutes: 15,
        default_activity_id: DEVELOPMENT,
      },
    });
    await bridge("save_columns_velk", { columns: COLUMNS });
    await app.script(
      "localStorage.removeItem('active_timers'); location.reload();",
    );
    await until(
      "the first card",
      () => present('[data-issue-id] [data-testid="start-timer"]'),
      40_000,
    );
    issueId = Number(
      await app.script(
        'return document.querySelector("[data-issue-id]").dataset.issueId;',
      ),
    );
    await app.click(`[data-issue-id="${issueId}"] [data-testid="start-timer"]`);
    await visible(`[data-issue-id="${issueId}"] [data-testid="timer-active"]`);
    const [timer] = await timers();
    if (timer?.task?.id !== issueId || timer.isPaused)
      throw new Error(`stored ${JSON.stringify(timer)}`);
    // The window's clock is this machine's, so the run's stored start compares with ours.
    startedAt = timer.currentRunStartTime;
  });

  await step(
    "after a restart the timer runs on, the closed time counted",
    async () => {
      await app.close();
      await until(
        "the app to quit",
        async () => (await driver.wd("GET", "/status")).ready,
      );
      await sleep(CLOSED_MS);
      await app.open();
      await until(
        "the timer stack",
        () => present('[data-testid="timer-stack-button"]'),
        40_000,
      );
      await app.click('[data-testid="timer-stack-button"]');
      await visible('[data-testid="timer-card"]');
      const shown = await until("a shown time", async () => {
        const text = await textOf(
          '[data-testid="timer-card"] [data-testid="timer-time"]',
        );
        return text && seconds(text) > 0 ? text : null;
      });
      const floor = Math.floor((Date.now() - startedAt) / 1000) - 2;
      if (seconds(shown) < CLOSED_MS / 1000 || seconds(shown) < floor)
        throw new Error(`shows ${shown}, ${floor} s at least had passed`);
      const running = await app.script(
        'return document.querySelector("[data-testid=timer-card]").dataset.running;',
      );
      if (running !== "true")
        throw new Error("the timer does not run after the restart");
    },
  );

  await step(
    "stopping proposes 0:15 and logs today's entry with the chosen activity",
    async () => {
      await app.click('[data-testid="timer-card"] [data-testid="timer-stop"]');
      await visible('[data-testid="stop-dialog"]');
      const hours = await app.script(
        'return document.querySelector("#stop-hours").value;',
      );
      if (hours !== "0:15") throw new Error(`proposed ${hours}`);
      await until("the default activity", async () =>
        (
          await textOf(
            '[data-testid="stop-dialog"] [data-testid="activity-select"]',
          )
        )?.includes("Development"),
      );
      await app.type("#stop-comments", "Timed in the real window");
      const shots = join(build, "test-results");
      mkdirSync(shots, { recursive: true });
      writeFileSync(
        join(shots, "timers-webdriver.png"),
        Buffer.from(await app.get("/screenshot"), "base64"),
      );
      await app.click('[data-testid="stop-send"]');
      await until(
        "the dialog to close",
        async () => !(await present('[data-testid="stop-dialog"]')),
      );
      const day = today();
      const entry = await until("the entry over REST", async () => {
        const list = await rest(
          `/time_entries.json?user_id=me&from=${day}&to=${day}&limit=100`,
        );
        return list.time_entries.find(
          (e) => e.comments === "Timed in the real window",
        );
      });
      loggedId = entry.id;
      const got = [
        entry.issue?.id,
        entry.hours,
        entry.activity.id,
        entry.spent_on,
      ];
      const want = [issueId, 0.25, DEVELOPMENT, day];
      if (JSON.stringify(got) !== JSON.stringify(want))
        throw new Error(
          `logged ${JSON.stringify(got)}, expected ${JSON.stringify(want)}`,
        );
      if ((await timers()).length !== 0)
        throw new Error("the logged timer is still listed");
    },
  );
}

run.finish(main, async () => {
  if (loggedId)
    await rest(`/time_entries/${loggedId}.json`, { method: "DELETE" }).catch(
      () => {},
    );
  await app?.close();
  driver?.stop();
});
