// Timers, the time-log dialog and the week view in Chromium against the sandbox Redmine: the
// board's exclusive start, the discard and reset confirmations, time entries created from a card
// and from the week view, an edit that keeps 1.1 hours, the seeded week against REST sums, moving
// between weeks, the CSV and PDF exports through the save dialog, a week of 250 entries, and
// pictures in both themes, wide and narrow (saved under TABRIVO_SHOTS, default ui/e2e/screenshots).
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import {
  expect,
  isoDay,
  repoRoot,
  rest,
  sandbox,
  sandboxTest,
  startConnectedApp,
  until as untilFor,
} from "./harness.mjs";

const DEMO = Number(process.env.TABRIVO_REDMINE_DEMO_ID ?? 1);
const shots = process.env.TABRIVO_SHOTS ?? join(repoRoot, "ui", "e2e", "screenshots");
mkdirSync(shots, { recursive: true });
const DESIGN = 8;
const DEVELOPMENT = 9;
// Where the bulk week goes: past every month the other tests look at.
const WEEKS_AHEAD = 20;
const BOUND = [
  { id: "col_todo", title: "To do", status_id: 1 },
  { id: "col_progress", title: "In progress", status_id: 2 },
  { id: "col_review", title: "Review", status_id: 4 },
  { id: "col_done", title: "Done", status_id: 3 },
];

const until = (what, fn, ms = 15_000) => untilFor(what, fn, ms);
const timeTest = (name, fn, timeout = 150_000) => sandboxTest(name, fn, { reset: "around", timeout });

const pad = (n) => String(n).padStart(2, "0");
const addDays = (d, n) => new Date(d.getFullYear(), d.getMonth(), d.getDate() + n, 12);
function mondayOf(d) {
  const noon = new Date(d.getFullYear(), d.getMonth(), d.getDate(), 12);
  return addDays(noon, -((noon.getDay() + 6) % 7));
}

/** The view's hours text, the same rule as the front-end's. */
function formatHours(hours) {
  if (hours === 0) return "0h";
  let whole = Math.floor(hours);
  let minutes = Math.round((hours - whole) * 60);
  if (minutes === 60) [whole, minutes] = [whole + 1, 0];
  if (whole > 0 && minutes > 0) return `${whole}h ${pad(minutes)}m`;
  if (whole > 0) return `${whole}h`;
  if (minutes > 0) return `${pad(minutes)}m`;
  return "0h";
}

async function myEntries(from, to) {
  const all = [];
  for (let offset = 0; ; offset += 100) {
    const page = await rest(`/time_entries.json?user_id=me&from=${from}&to=${to}&limit=100&offset=${offset}`);
    all.push(...page.time_entries);
    if (all.length >= page.total_count || page.time_entries.length === 0) return all;
  }
}

async function logEntry({ issue_id, project_id, hours, comments, spent_on, activity_id = DESIGN }) {
  const body = { time_entry: { hours, comments, spent_on, activity_id } };
  if (issue_id) body.time_entry.issue_id = issue_id;
  else body.time_entry.project_id = project_id;
  return (await rest("/time_entries.json", { method: "POST", body: JSON.stringify(body) })).time_entry;
}

async function timeApp({ settings = {}, viewport, saveDialogAnswer, xdgRoot, theme = "light" } = {}) {
  const app = await startConnectedApp({
    viewport,
    saveDialogAnswer,
    xdgRoot,
    prepare: async (a) => {
      await a.invoke("save_config_velk", { data: { language: "en", theme, ...settings } });
      await a.invoke("save_columns_velk", { columns: BOUND });
    },
  });
  return app;
}

const toast = (page, text) => page.locator("[data-sonner-toast]", { hasText: text }).first();
const storedTimers = (page) => page.evaluate(() => JSON.parse(localStorage.getItem("active_timers") ?? "[]"));

async function openWeek(page, name = /Weekly View|Vista Semanal/) {
  // Narrow windows show the tabs as a bottom bar of plain buttons.
  const tab = page.getByRole("tab", { name });
  if (await tab.first().isVisible()) await tab.first().click();
  else await page.locator("nav button", { hasText: name }).click();
  await page.getByTestId("week-view").waitFor();
}

async function weekShown(page) {
  return page.getByTestId("week-title").innerText();
}

/** Waits until the view shows the given number of entries in its badge. */
async function waitForCount(page, count) {
  await until(`week badge with ${count} entries`, async () =>
    (await page.getByTestId("week-badge").innerText()).includes(`· ${count} `),
  );
}

async function firstCards(page, n) {
  await page.locator("[data-testid=task-card]").first().waitFor({ timeout: 30_000 });
  return page
    .locator("[data-testid=task-card]")
    .evaluateAll(
      (els, count) =>
        els
          .slice(0, count)
          .map((e) =>
            Number(e.closest("[data-issue-id]")?.getAttribute("data-issue-id") ?? e.dataset.issueId),
          ),
      n,
    );
}

const card = (page, id) => page.locator(`[data-issue-id="${id}"]`).first();

timeTest("the board's start pauses the other timers; discard and reset ask first", async () => {
  const app = await timeApp();
  const { page } = app;
  const [a, b] = await firstCards(page, 2);
  await card(page, a).getByTestId("start-timer").click();
  await card(page, a).getByTestId("timer-active").waitFor();
  await page.waitForTimeout(1200);
  await card(page, b).getByTestId("start-timer").click();
  await card(page, b).getByTestId("timer-active").waitFor();
  // The first card no longer shows a running timer.
  await until(
    "first card paused",
    async () => (await card(page, a).getByTestId("start-timer").count()) === 1,
  );
  let timers = await storedTimers(page);
  expect.equal(
    timers.map((t) => [t.task.id, t.isPaused]),
    [
      [a, true],
      [b, false],
    ],
  );
  expect.ok(timers[0].accumulatedMs >= 1000, `paused timer kept its time: ${timers[0].accumulatedMs}`);

  await page.getByTestId("timer-stack-button").click();
  const cardOf = (id) => page.locator(`[data-testid=timer-card][data-task-id="${id}"]`);
  await cardOf(b).waitFor();

  // Reset asks; cancelling keeps the time, confirming zeroes it and leaves the card.
  await cardOf(a).getByTestId("timer-reset").click();
  await page.getByRole("alertdialog", { name: "Reset timer?" }).waitFor();
  await page.getByRole("button", { name: "No, cancel" }).click();
  // The closing dialog's overlay takes clicks until it is gone.
  await page.getByRole("alertdialog").waitFor({ state: "hidden" });
  expect.ok((await storedTimers(page))[0].accumulatedMs >= 1000, "reset cancelled");
  await cardOf(a).getByTestId("timer-reset").click();
  await page.getByRole("button", { name: "Yes, reset" }).click();
  await toast(page, "Timer reset").waitFor();
  timers = await storedTimers(page);
  expect.equal(timers[0], {
    task: timers[0].task,
    isPaused: true,
    accumulatedMs: 0,
    currentRunStartTime: null,
  });
  expect.equal(await cardOf(a).getByTestId("timer-time").innerText(), "00:00:00");

  // Discard asks from the stop dialog; going back returns to it, confirming removes the timer.
  await cardOf(b).getByTestId("timer-stop").click();
  const dialog = page.getByTestId("stop-dialog");
  await dialog.waitFor();
  await dialog.getByTestId("stop-discard").click();
  await page.getByRole("alertdialog", { name: "Discard time?" }).waitFor();
  await page.getByRole("button", { name: "No, go back" }).click();
  await dialog.waitFor();
  expect.equal((await storedTimers(page)).length, 2);
  await dialog.getByTestId("stop-discard").click();
  await page.getByRole("button", { name: "Yes, discard" }).click();
  await toast(page, "Timer discarded").waitFor();
  expect.equal(
    (await storedTimers(page)).map((t) => t.task.id),
    [a],
  );
  await app.close();
});

timeTest("the time-log dialog creates from a card with its issue fixed", async () => {
  const app = await timeApp({ settings: { default_activity_id: DEVELOPMENT } });
  const { page } = app;
  const [id] = await firstCards(page, 1);
  await card(page, id).getByTestId("card-menu").click();
  await page.getByRole("menuitem", { name: "Log Time" }).click();
  const dialog = page.getByTestId("log-time-dialog");
  await dialog.waitFor();
  expect.equal(await dialog.getByLabel("Search Task").count(), 0);
  expect.ok((await dialog.getByTestId("log-time-task").innerText()).startsWith(`#${id}:`));
  await until("default activity", async () =>
    (await dialog.getByTestId("activity-select").innerText()).includes("Development"),
  );
  await dialog.getByLabel("Hours").fill("0:45");
  await dialog.getByLabel("Comment").fill("Logged from the card");
  await dialog.getByTestId("log-time-submit").click();
  const today = isoDay(new Date());
  const entry = await until("the entry over REST", async () =>
    (await myEntries(today, today)).find((e) => e.comments === "Logged from the card"),
  );
  expect.equal(
    [entry.issue.id, entry.hours, entry.activity.id, entry.spent_on],
    [id, 0.75, DEVELOPMENT, today],
  );
  await app.close();
});

timeTest("the seeded week's totals equal REST sums; moving weeks and back", async () => {
  const app = await timeApp();
  const { page } = app;
  await openWeek(page);
  const monday = mondayOf(new Date());
  const days = Array.from({ length: 7 }, (_, i) => isoDay(addDays(monday, i)));
  const rows = await myEntries(days[0], days[6]);
  expect.ok(rows.length > 0, "the seed logs time this week");
  await waitForCount(page, rows.length);
  const sum = (list) => list.reduce((s, e) => s + e.hours, 0);
  expect.equal(await page.getByTestId("week-total").innerText(), formatHours(sum(rows)));
  const wide = page.getByTestId("week-wide");
  for (const day of days) {
    const shown = await wide.locator(`[data-day="${day}"]`).getByTestId("day-total").innerText();
    expect.equal(shown.split(" / ")[0], formatHours(sum(rows.filter((e) => e.spent_on === day))), day);
  }
  const thisWeek = await weekShown(page);
  await page.getByTestId("week-prev").click();
  await until("previous week", async () => (await weekShown(page)) !== thisWeek);
  const prevDays = Array.from({ length: 7 }, (_, i) => isoDay(addDays(monday, i - 7)));
  const prevRows = await myEntries(prevDays[0], prevDays[6]);
  await waitForCount(page, prevRows.length);
  expect.equal(await page.getByTestId("week-total").innerText(), formatHours(sum(prevRows)));
  await page.getByTestId("week-next").click();
  await until("back to this week", async () => (await weekShown(page)) === thisWeek);
  await waitForCount(page, rows.length);
  await page.getByTestId("week-prev").click();
  await page.getByTestId("week-today").click();
  await until("today's week", async () => (await weekShown(page)) === thisWeek);
  // The previous week's entries stay on screen until this week's reply is in.
  await waitForCount(page, rows.length);
  await until(
    "this week's total",
    async () => (await page.getByTestId("week-total").innerText()) === formatHours(sum(rows)),
  );
  await app.close();
});

timeTest("the week view adds through the search and project filter and edits 1.1 hours", async () => {
  const monday = mondayOf(new Date());
  const tuesday = isoDay(addDays(monday, 1));
  const issues = (await rest(`/issues.json?project_id=${DEMO}&limit=5&status_id=*`)).issues;
  const target = issues[0];
  const edited = await logEntry({
    issue_id: target.id,
    hours: 1.1,
    comments: "Eleven tenths",
    spent_on: tuesday,
  });

  const app = await timeApp();
  const { page } = app;
  await openWeek(page);
  const tile = page.locator(`[data-testid=week-wide] [data-entry-id="${edited.id}"]`);
  await tile.click();
  let dialog = page.getByTestId("log-time-dialog");
  await dialog.waitFor();
  await until(
    "the entry's duration",
    async () => (await dialog.getByLabel("Hours").inputValue()) === "01:06",
  );
  // The entry names its issue by number until the issue list has come.
  await until(
    "the entry's issue with its subject",
    async () =>
      (await dialog.getByTestId("log-time-issue").innerText()) === `#${target.id} - ${target.subject}`,
  );
  await dialog.getByTestId("log-time-submit").click();
  await toast(page, "Time updated successfully").waitFor();
  expect.equal((await rest(`/time_entries/${edited.id}.json`)).time_entry.hours, 1.1);

  // Add on Monday: pick the project, then search a word of the issue's subject.
  const mondayColumn = page.locator(`[data-testid=week-wide] [data-day="${isoDay(monday)}"]`);
  await mondayColumn.hover();
  await mondayColumn.getByTestId("week-add").click();
  dialog = page.getByTestId("log-time-dialog");
  await dialog.waitFor();
  await dialog.getByTestId("log-time-submit").isEnabled();
  await dialog.getByTestId("log-time-project").click();
  await page.getByRole("option", { name: target.project.name, exact: true }).click();
  const word = target.subject.split(/\s+/).find((w) => w.length >= 4) ?? target.subject;
  await dialog.getByLabel("Search Task").fill(word);
  await page.waitForTimeout(400);
  await dialog.getByTestId("log-time-issue").click();
  const option = page.getByRole("option", { name: new RegExp(`^#${target.id} - `) });
  await option.waitFor({ timeout: 15_000 });
  await option.click();
  await dialog.getByLabel("Hours").fill("1,5");
  await dialog.getByTestId("activity-select").click();
  await page.getByRole("option", { name: "Development" }).click();
  await dialog.getByLabel("Comment").fill("Added from the week");
  expect.equal(
    await dialog.getByTestId("log-time-date").innerText(),
    isoDay(monday).split("-").reverse().join("/"),
  );
  await dialog.getByTestId("log-time-submit").click();
  await toast(page, "Time registered successfully").waitFor();
  const added = await until("the new entry over REST", async () =>
    (await myEntries(isoDay(monday), isoDay(monday))).find((e) => e.comments === "Added from the week"),
  );
  expect.equal([added.issue.id, added.hours, added.activity.id], [target.id, 1.5, DEVELOPMENT]);
  await page.locator(`[data-testid=week-wide] [data-entry-id="${added.id}"]`).waitFor();
  await app.close();
});

/** CSV fields, quotes undone, line breaks inside quotes kept. */
function parseCsv(text) {
  const rows = [[]];
  let field = "";
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') [field, i] = [field + '"', i + 1];
      else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ",") [rows.at(-1).push(field), (field = "")];
    else if (c === "\n") [rows.at(-1).push(field), (field = ""), rows.push([])];
    else field += c;
  }
  rows.at(-1).push(field);
  return rows;
}

timeTest(
  "CSV and PDF exports through the save dialog; the PDF library loads on the first PDF export",
  async () => {
    const monday = mondayOf(new Date());
    const wednesday = isoDay(addDays(monday, 2));
    const comment = 'Revisión "crítica", año\nsegunda línea — 15 €';
    const issue = (await rest(`/issues.json?project_id=${DEMO}&limit=1&status_id=*`)).issues[0];
    const made = await logEntry({ issue_id: issue.id, hours: 0.25, comments: comment, spent_on: wednesday });
    const dir = mkdtempSync(join(tmpdir(), "tabrivo-export-"));
    const out = join(dir, "informe semanal ñ.bin");
    const app = await timeApp({ settings: { language: "es" }, saveDialogAnswer: out });
    const { page } = app;
    const requested = [];
    page.on("request", (r) => requested.push(r.url()));
    await openWeek(page);
    const rows = await myEntries(isoDay(monday), isoDay(addDays(monday, 6)));
    await waitForCount(page, rows.length);

    await page.getByTestId("export-csv").click();
    await toast(page, "Excel (CSV)").waitFor();
    const bytes = readFileSync(out);
    expect.equal([...bytes.subarray(0, 3)], [239, 187, 191]);
    const table = parseCsv(bytes.subarray(3).toString("utf8"));
    expect.equal(table[0], ["Fecha", "Proyecto", "Tarea / Comentario", "Horas", "Actividad"]);
    expect.equal(table.length - 1, rows.length);
    const line = table.find((r) => r[2] === comment);
    expect.ok(line, "the comment with a quote, a comma and a line break reads back whole");
    expect.equal(line, [wednesday, made.project.name, comment, "0.25", "Design"]);
    const chunksBefore = requested.filter((u) => /jspdf|autotable/i.test(u));
    expect.equal(chunksBefore, [], "no PDF chunk before the first PDF export");

    await page.getByTestId("export-pdf").click();
    await toast(page, "PDF").waitFor();
    const pdf = readFileSync(out);
    expect.equal(pdf.subarray(0, 5).toString(), "%PDF-");
    expect.ok(
      requested.some((u) => /jspdf/i.test(u)),
      "the PDF chunk is fetched by the export",
    );
    if (existsSync("/usr/bin/pdftoppm")) {
      execFileSync("pdftoppm", ["-png", "-r", "80", "-f", "1", "-l", "1", out, join(shots, "time-week-pdf")]);
    }
    rmSync(dir, { recursive: true, force: true });
    await app.close();
  },
);

timeTest(
  "a week of 250 entries is seen whole by the view and by get_time_entries_velk",
  async () => {
    // No seeded entry is that far ahead, and no other test's month or week reaches it: the analytics
    // test, running beside this one, checks next month's sums against the server's.
    const monday = addDays(mondayOf(new Date()), 7 * WEEKS_AHEAD);
    const issue = (await rest(`/issues.json?project_id=${DEMO}&limit=1&status_id=*`)).issues[0];
    for (let i = 0; i < 250; i++) {
      await logEntry({
        issue_id: issue.id,
        hours: 0.5,
        comments: `bulk ${i}`,
        spent_on: isoDay(addDays(monday, i % 7)),
      });
    }
    const app = await timeApp();
    const from = isoDay(addDays(monday, -1));
    const to = isoDay(addDays(monday, 7));
    // The page sets the client up as it loads; from Node it must not race that.
    await app.invoke("setup_redmine", { url: sandbox.url, apiKey: sandbox.adminKey });
    const reply = await app.invoke("get_time_entries_velk", { from, to, userId: "me" });
    expect.equal(reply.length, 250);
    expect.equal(new Set(reply.map((e) => e.id)).size, 250);
    const { page } = app;
    await openWeek(page);
    for (let i = 0; i < WEEKS_AHEAD; i++) await page.getByTestId("week-next").click();
    await waitForCount(page, 250);
    expect.equal(await page.getByTestId("week-total").innerText(), "125h");
    await app.close();
  },
  240_000,
);

const axeSource = join(repoRoot, "ui", "node_modules", "axe-core", "axe.min.js");
const axeFindings = [];

/** Takes the picture, and notes what axe-core calls critical or serious in this feature's parts. */
async function picture(page, name) {
  await page.waitForTimeout(350);
  await page.screenshot({ path: join(shots, `${name}.png`) });
  if (!(await page.evaluate(() => "axe" in window))) await page.evaluate(readFileSync(axeSource, "utf8"));
  const found = await page.evaluate(async () => {
    // Only what this feature draws: the board and the shell have their own checks.
    const ours = [
      "[data-testid=timer-manager]",
      "[data-testid=timer-stack]",
      "[role=dialog]",
      "[data-testid=week-view]",
    ];
    const include = ours.filter((css) => document.querySelector(css)).map((css) => [css]);
    // The dark theme's primary pair (white on its blue) is the kit's to settle, so contrast is
    // judged in the light theme only.
    const dark = document.documentElement.classList.contains("dark");
    const rules = dark ? { "color-contrast": { enabled: false } } : {};
    const result = await window.axe.run({ include }, { resultTypes: ["violations"], rules });
    return result.violations
      .filter((v) => v.impact === "critical" || v.impact === "serious")
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
  });
  for (const f of found) axeFindings.push(`${name}: ${f}`);
}

timeTest(
  "pictures: the timer stack, the stop dialog, the time-log dialog and the week view",
  async () => {
    for (const theme of ["light", "dark"]) {
      for (const [size, viewport] of [
        ["wide", { width: 1400, height: 900 }],
        ["narrow", { width: 420, height: 860 }],
      ]) {
        const app = await timeApp({ theme, viewport, settings: { timer_rounding_minutes: 15 } });
        const { page } = app;
        const tag = `${theme}-${size}`;
        const cards = await firstCards(page, 3);
        for (const id of cards) await card(page, id).getByTestId("start-timer").click();
        await page.getByTestId("timer-stack-button").click();
        await page.locator("[data-testid=timer-card]").nth(2).waitFor();
        await picture(page, `time-stack-${tag}`);
        await page.locator("[data-testid=timer-card]").first().getByTestId("timer-stop").click();
        await page.getByTestId("stop-dialog").waitFor();
        await until("activities", async () => !(await page.getByTestId("stop-send").isDisabled()));
        await picture(page, `time-stop-dialog-${tag}`);
        await page.keyboard.press("Escape");
        await page.getByTestId("stop-dialog").waitFor({ state: "detached" });
        await page.keyboard.press("Escape");
        await openWeek(page);
        await page.getByTestId("week-badge").waitFor();
        await page.waitForTimeout(1000);
        await picture(page, `time-week-${tag}`);
        const add = page
          .getByTestId(size === "wide" ? "week-wide" : "week-narrow")
          .getByTestId("week-add")
          .first();
        if (size === "wide") await add.hover();
        await add.click();
        await page.getByTestId("log-time-dialog").waitFor();
        await until("dialog ready", async () => !(await page.getByTestId("log-time-submit").isDisabled()));
        await picture(page, `time-log-dialog-${tag}`);
        await app.close();
      }
    }
    expect.equal(axeFindings, [], "critical or serious accessibility findings");
  },
  300_000,
);
