// The analytics tab in Chromium against the sandbox Redmine: the key figures, daily bars and splits
// against sums over the same entries read from REST, month and custom ranges, the rate kept across
// a browser restart, a range of more than one page of entries, the PDF report written through the
// save dialog (rendered to PNG in test-results/analytics/), and pictures of the three tabs.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import {
  expect,
  isoDay,
  launchChromium,
  repoRoot,
  rest,
  sandboxTest,
  shimPath,
  startConnectedApp,
  until,
} from "./harness.mjs";

const ADMIN_ID = Number(process.env.TABRIVO_REDMINE_ADMIN_ID ?? 1);
const shots = join(repoRoot, "ui", "test-results", "analytics");
mkdirSync(shots, { recursive: true });

// --- REST side ---
/** Every entry of the admin in the range, over as many pages as it takes. */
async function restEntries(from, to) {
  const all = [];
  for (let offset = 0; offset < 5000; offset += 100) {
    const page = await rest(
      `/time_entries.json?user_id=${ADMIN_ID}&from=${from}&to=${to}&limit=100&offset=${offset}`,
    );
    all.push(...page.time_entries);
    if (all.length >= page.total_count || page.time_entries.length === 0) break;
  }
  return all;
}

const tenth = (n) => n.toFixed(1);
const pad = (n) => String(n).padStart(2, "0");

/** What the view should show for a range, summed independently of the front-end's code. */
function expectedFigures(entries, firstDay, dayCount) {
  const total = entries.reduce((s, e) => s + e.hours, 0);
  const byDay = new Map();
  const byProject = new Map();
  const byActivity = new Map();
  const add = (map, key, h) => map.set(key, (map.get(key) ?? 0) + h);
  for (const e of entries) {
    add(byDay, e.spent_on, e.hours);
    add(byProject, e.project.name, e.hours);
    add(byActivity, e.activity.name, e.hours);
  }
  const days = Array.from({ length: dayCount }, (_, i) => {
    const d = new Date(firstDay.getFullYear(), firstDay.getMonth(), firstDay.getDate() + i);
    return { label: `${pad(d.getDate())}/${pad(d.getMonth() + 1)}`, hours: byDay.get(isoDay(d)) ?? 0 };
  });
  const peak = days.reduce((best, d) => (d.hours > best.hours ? d : best), days[0]);
  const split = (map) =>
    Object.fromEntries([...map].map(([name, h]) => [name, tenth(h)]).sort(([a], [b]) => a.localeCompare(b)));
  return {
    total: `${tenth(total)}h`,
    average: `${tenth(entries.length ? total / dayCount : 0)}h/d`,
    projects: new Set(entries.map((e) => e.project.id)).size,
    peak: `${tenth(peak.hours)}h`,
    peakDay: peak.label,
    days,
    projectSplit: split(byProject),
    activitySplit: split(byActivity),
    ids: entries.map((e) => e.id),
  };
}

// --- the view ---
async function openAnalytics(page) {
  await page.getByRole("tab", { name: "Analytics" }).click();
  await waitLoaded(page);
}

async function waitLoaded(page) {
  await page.getByTestId("analytics-view").waitFor();
  await page.getByTestId("analytics-loading").waitFor({ state: "detached", timeout: 30_000 });
}

const text = (page, id) => page.getByTestId(id).innerText();

async function shownFigures(page) {
  const projectsLine = await page.getByTestId("figure-total").locator("div").last().innerText();
  const peakLine = await page.getByTestId("figure-peak").locator("div").last().innerText();
  return {
    total: await text(page, "figure-total-value"),
    average: await text(page, "figure-average-value"),
    projects: Number(projectsLine.match(/\d+/)[0]),
    peak: await text(page, "figure-peak-value"),
    peakDay: peakLine.trim(),
  };
}

/** Each day's bar, read from the chart's tooltip while the pointer is over the day's band. */
async function shownBars(page, labels) {
  await page.getByRole("tab", { name: /Intensidad/ }).click();
  const chart = page.getByTestId("analytics-bars");
  const grid = chart.locator(".recharts-cartesian-grid");
  await grid.waitFor();
  const box = await grid.boundingBox();
  const tooltip = chart.locator(".recharts-default-tooltip");
  const bars = [];
  for (const [i, label] of labels.entries()) {
    await page.mouse.move(box.x + (box.width * (i + 0.5)) / labels.length, box.y + box.height / 2);
    const shown = await until(`the tooltip of ${label}`, async () => {
      const t = (await tooltip.count()) ? await tooltip.innerText() : "";
      const m = t.match(/^(\d\d\/\d\d)\s*\n.*?:\s*([\d.]+)/s);
      return m && m[1] === label ? m : null;
    });
    bars.push({ label, hours: Number(shown[2]) });
  }
  await page.mouse.move(0, 0);
  return bars;
}

async function shownSplit(page, testId) {
  const rows = page.getByTestId(testId).getByTestId("legend-row");
  const out = [];
  for (let i = 0; i < (await rows.count()); i++) {
    const row = rows.nth(i);
    out.push([
      await row.getByTestId("legend-name").innerText(),
      await row.getByTestId("legend-hours").innerText(),
    ]);
  }
  return out;
}

async function shownRowsCount(page) {
  await page.getByRole("tab", { name: /Registros/ }).click();
  await page.getByTestId("entries-table").waitFor();
  return page.getByTestId("entry-row").count();
}

/** Figures, bars, splits and table of the range on screen, checked against REST. */
async function checkRange(page, from, to, firstDay, dayCount, what) {
  const entries = await restEntries(from, to);
  const want = expectedFigures(entries, firstDay, dayCount);
  const { ids, days, projectSplit, activitySplit, ...figures } = want;
  expect.equal(await shownFigures(page), figures, `${what}: key figures`);

  const bars = await shownBars(
    page,
    days.map((d) => d.label),
  );
  expect.equal(
    bars.map((b) => [b.label, tenth(b.hours)]),
    days.map((d) => [d.label, tenth(d.hours)]),
    `${what}: daily bars`,
  );

  await page.getByRole("tab", { name: /Distribución/ }).click();
  const projects = await shownSplit(page, "project-split");
  const activities = await shownSplit(page, "activity-split");
  const asMap = (rows) =>
    Object.fromEntries(rows.map(([n, h]) => [n, h.replace("h", "")]).sort(([a], [b]) => a.localeCompare(b)));
  expect.equal(asMap(projects), projectSplit, `${what}: project split`);
  expect.equal(asMap(activities), activitySplit, `${what}: activity split`);
  for (const rows of [projects, activities]) {
    const hours = rows.map(([, h]) => parseFloat(h));
    expect.ok(
      hours.every((h, i) => i === 0 || h <= hours[i - 1]),
      `${what}: split rows largest first`,
    );
  }

  expect.equal(await shownRowsCount(page), ids.length, `${what}: table rows`);
  expect.equal(await text(page, "entries-total"), figures.total, `${what}: table total`);
  return want;
}

function monthDays(year, month) {
  return new Date(year, month + 1, 0).getDate();
}

const MESES =
  "ENERO FEBRERO MARZO ABRIL MAYO JUNIO JULIO AGOSTO SEPTIEMBRE OCTUBRE NOVIEMBRE DICIEMBRE".split(" ");
const today = new Date();
const thisMonth = { y: today.getFullYear(), m: today.getMonth() };
const monthSpan = ({ y, m }) => ({
  from: isoDay(new Date(y, m, 1)),
  to: isoDay(new Date(y, m + 1, 0)),
  first: new Date(y, m, 1),
  days: monthDays(y, m),
});
const shift = ({ y, m }, k) => ({
  y: new Date(y, m + k, 1).getFullYear(),
  m: new Date(y, m + k, 1).getMonth(),
});

sandboxTest(
  "the month's figures, bars, splits and rows equal the sums over REST's entries",
  async () => {
    const app = await startConnectedApp();
    const { page } = app;
    await openAnalytics(page);

    const current = monthSpan(thisMonth);
    const want = await checkRange(page, current.from, current.to, current.first, current.days, "this month");
    expect.ok(want.ids.length > 0, "the seeded month has entries");
    expect.equal(await text(page, "records-count"), `${want.ids.length} registros`, "records badge");
    // The rows come in the reply's order: the comments of REST's entries, one by one.
    const restComments = (await restEntries(current.from, current.to)).map(
      (e) => e.comments || "Sin descripción disponible.",
    );
    const shownComments = await page.getByTestId("entry-comments").allInnerTexts();
    expect.equal(shownComments, restComments, "rows in the reply's order");

    await page.getByTestId("analytics-previous-month").click();
    await waitLoaded(page);
    const previous = monthSpan(shift(thisMonth, -1));
    const prevWant = await checkRange(
      page,
      previous.from,
      previous.to,
      previous.first,
      previous.days,
      "previous month",
    );
    expect.ok(prevWant.ids.length > 0, "the seeded previous month has entries");

    await page.getByTestId("analytics-next-month").click();
    await waitLoaded(page);
    await page.getByTestId("analytics-next-month").click();
    await waitLoaded(page);
    const next = monthSpan(shift(thisMonth, 1));
    expect.equal(
      await text(page, "analytics-month"),
      `${MESES[next.first.getMonth()]} ${next.first.getFullYear()}`,
      "next month's label",
    );
    await checkRange(page, next.from, next.to, next.first, next.days, "next month");

    // Custom ranges picked on the calendar, which opens with the current range (the previous month)
    // selected: its last day alone, then from the 2nd, then to the 9th.
    await page.getByTestId("analytics-previous-month").click();
    await waitLoaded(page);
    await page.getByTestId("analytics-previous-month").click();
    await waitLoaded(page);
    const p = previous.first;
    const day = (d) => new Date(p.getFullYear(), p.getMonth(), d);
    const pick = async (d) => {
      await page.locator(`td[data-day="${isoDay(day(d))}"]:not([data-outside]) button`).click();
      await waitLoaded(page);
    };
    await page.getByTestId("analytics-custom-range").click();
    await pick(previous.days);
    await page.keyboard.press("Escape");
    const lastDay = isoDay(day(previous.days));
    await checkRange(page, lastDay, lastDay, day(previous.days), 1, "one-day range");
    expect.ok((await text(page, "figure-average")).includes("1 días"), "one-day range's day count");
    await page.getByTestId("analytics-custom-range").click();
    await pick(2);
    await pick(9);
    await page.keyboard.press("Escape");
    await checkRange(page, isoDay(day(2)), isoDay(day(9)), day(2), 8, "custom range");
    expect.equal((await text(page, "figure-average")).includes("8 días"), true, "custom range day count");
    await app.close();
  },
  { reset: "before", timeout: 240_000 },
);

/** Creates `count` entries of the admin on the days of a month, through REST, in that order. */
async function createEntries(span, count) {
  const { time_entry_activities: activities } = await rest("/enumerations/time_entry_activities.json");
  const projectId = Number(process.env.TABRIVO_REDMINE_DEMO_ID ?? 1);
  for (let i = 0; i < count; i++) {
    const d = new Date(span.first.getFullYear(), span.first.getMonth(), 1 + (i % span.days));
    await rest("/time_entries.json", {
      method: "POST",
      body: JSON.stringify({
        time_entry: {
          project_id: projectId,
          spent_on: isoDay(d),
          hours: 0.25 * (1 + (i % 4)),
          activity_id: activities[i % activities.length].id,
          comments: `Entrada número ${i + 1} del informe largo`,
        },
      }),
    });
  }
}

const toastTexts = (page) => page.locator("[data-sonner-toast]").allInnerTexts();

sandboxTest(
  "a month of more than 100 entries counts them all, and its report is saved through the dialog",
  async () => {
    const next = monthSpan(shift(thisMonth, 1));
    await createEntries(next, 130);
    const folder = mkdtempSync(join(tmpdir(), "tabrivo-report-"));
    const file = join(folder, "informe con espacios.pdf");
    const app = await startConnectedApp({ saveDialogAnswer: file });
    try {
      const { page } = app;
      await openAnalytics(page);
      await page.getByTestId("analytics-next-month").click();
      await waitLoaded(page);
      const want = await checkRange(page, next.from, next.to, next.first, next.days, "long month");
      expect.equal(want.ids.length, 130, "entries created");
      expect.equal(await text(page, "records-count"), "130 registros", "records badge counts every page");

      await page.getByTestId("analytics-export").click();
      await page.getByText("PDF generado correctamente").waitFor({ timeout: 30_000 });
      // A dismissed toast stays in the page for its exit animation.
      await until("the loading toast to close", async () =>
        (await toastTexts(page)).every((t) => !t.includes("Preparando")),
      );
      expect.ok(existsSync(file), "report written where the dialog chose");
      const prefix = join(shots, "report-page");
      for (const f of readdirSync(shots)) if (f.startsWith("report-page")) rmSync(join(shots, f));
      execFileSync("pdftoppm", ["-png", "-r", "70", file, prefix]);
      const pages = readdirSync(shots)
        .filter((f) => f.startsWith("report-page"))
        .sort();
      // Page one, then 130 rows of the entries table that run on over further pages.
      expect.ok(pages.length >= 3, `the report has ${pages.length} pages`);
      const pdfText = execFileSync("pdftotext", ["-layout", file, "-"]).toString();
      expect.ok(pdfText.includes("REPORTE DE ACTIVIDAD"), "report title");
      expect.ok(pdfText.includes("Entrada número 130 del informe largo"), "the last entry is in the report");
      expect.ok(pdfText.includes(`${want.total}`), "total hours in the report");
    } finally {
      await app.close();
      rmSync(folder, { recursive: true, force: true });
    }
  },
  { reset: "around", timeout: 240_000 },
);

sandboxTest(
  "a cancelled save closes the loading toast and shows nothing else",
  async () => {
    const app = await startConnectedApp();
    const { page } = app;
    await openAnalytics(page);
    const button = page.getByTestId("analytics-export");
    await button.click();
    await until(
      "the export to end",
      async () =>
        (await button.isEnabled()) && !(await toastTexts(page)).some((t) => t.includes("Preparando")),
    );
    await page.waitForTimeout(800);
    expect.equal(await toastTexts(page), [], "no toast left or shown");
    await app.close();
  },
  { timeout: 120_000 },
);

sandboxTest(
  "the hourly rate survives a restart of the browser",
  async () => {
    const app = await startConnectedApp();
    const profile = mkdtempSync(join(tmpdir(), "tabrivo-rate-profile-"));
    const open = async () => {
      const context = await launchChromium(profile, {
        baseURL: app.baseURL,
        viewport: { width: 1400, height: 900 },
      });
      await context.addInitScript({ path: shimPath });
      const page = context.pages()[0] ?? (await context.newPage());
      await page.goto(app.baseURL + "/index.html");
      await openAnalytics(page);
      return { context, page };
    };
    try {
      let { context, page } = await open();
      const total = parseFloat(await text(page, "figure-total-value"));
      await page.getByTestId("analytics-rate-button").click();
      await page.getByTestId("analytics-rate-input").fill("12.5");
      await page.keyboard.press("Escape");
      const revenue = Math.round(total * 12.5).toLocaleString("es-ES");
      expect.equal(await text(page, "figure-revenue-value"), `${revenue}€`, "estimated value");
      await context.close();

      ({ context, page } = await open());
      expect.equal(await text(page, "figure-revenue-value"), `${revenue}€`, "estimated value after restart");
      expect.ok((await text(page, "figure-revenue")).includes("12.5€ / hora"), "rate after restart");
      expect.equal(
        await page.evaluate(() => localStorage.getItem("tabrivo_hourly_rate")),
        '"12.5"',
        "stored as typed",
      );
      await context.close();
    } finally {
      await app.close();
      rmSync(profile, { recursive: true, force: true });
    }
  },
  { timeout: 120_000 },
);

async function setTheme(page, dark) {
  await page.evaluate((on) => document.documentElement.classList.toggle("dark", on), dark);
  await page.waitForTimeout(400); // the body's colour transition
}

sandboxTest(
  "pictures of the three tabs in both themes, wide and narrow",
  async () => {
    for (const [size, viewport] of [
      ["wide", { width: 1400, height: 900 }],
      ["narrow", { width: 420, height: 860 }],
    ]) {
      const app = await startConnectedApp({ viewport });
      const { page } = app;
      const tab = (name) =>
        size === "wide" ? page.getByRole("tab", { name }) : page.getByRole("button", { name, exact: true });
      for (const [key, name] of [
        ["board", "Tablero"],
        ["week", "Vista Semanal"],
        ["analytics", "Analytics"],
      ]) {
        await tab(name).click();
        if (key === "analytics") await waitLoaded(page);
        else await page.waitForTimeout(1500);
        for (const dark of [false, true]) {
          await setTheme(page, dark);
          await page.screenshot({ path: join(shots, `${key}-${size}-${dark ? "dark" : "light"}.png`) });
        }
        await setTheme(page, false);
      }
      for (const [tabName, file] of [
        [/Distribución/, "split"],
        [/Registros/, "records"],
      ]) {
        await page.getByRole("tab", { name: tabName }).click();
        await page.waitForTimeout(600);
        await page.screenshot({ path: join(shots, `analytics-${file}-${size}-light.png`), fullPage: true });
      }
      await app.close();
    }
  },
  { timeout: 180_000 },
);
