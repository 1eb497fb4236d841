#!/usr/bin/env node
// Board figures with a 500-issue project in the sandbox Redmine: the time from choosing the project to all
// columns painted, and the longest main-thread task while a card is dragged across the columns with all
// 500 issues held. Prints figures only.
//
//   set -a; source "$(scripts/redmine-sandbox env-file)"; set +a
//   TABRIVO_BUILD=build node bench/board.mjs [runs]
//
// Seeds the project "bench500" over REST with the admin key (bench/sandbox_project.mjs).
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const { redmineRest, seedProject } = await import("./sandbox_project.mjs");
const { startApp } = await import(
  join(resolve(here, ".."), "ui", "e2e", "harness.mjs")
);

const URL_ = process.env.TABRIVO_REDMINE_URL;
const KEY = process.env.TABRIVO_REDMINE_ADMIN_KEY;
if (!URL_ || !KEY) {
  console.error(
    "TABRIVO_REDMINE_URL / TABRIVO_REDMINE_ADMIN_KEY unset: source the sandbox env file first",
  );
  process.exit(2);
}
const RUNS = Number(process.argv[2] ?? 5);
const IDENTIFIER = "bench500";
const TOTAL = 500;
const STATUSES = [1, 2, 4, 3];
const COLUMNS = STATUSES.map((status_id, i) => ({
  id: `bench_${i}`,
  title: `Status ${status_id}`,
  status_id,
}));

const rest = redmineRest(URL_, KEY);

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  return `min ${sorted[0].toFixed(0)}  median ${median.toFixed(0)}  max ${sorted.at(-1).toFixed(0)}`;
};

/** Resolves, in the page, when every column shows its first page of cards and a known counter, after a paint. */
function waitPainted(page, expected) {
  return page.evaluate(
    (want) =>
      new Promise((done) => {
        const check = () => {
          const columns = [
            ...document.querySelectorAll("[data-testid^=column-bench_]"),
          ];
          const ready =
            columns.length === want.length &&
            columns.every((col, i) => {
              const cards = col.querySelectorAll("[data-issue-id]").length;
              const count = col.querySelector(
                "[data-testid=column-count]",
              )?.textContent;
              return cards === want[i] && count !== "?";
            });
          if (ready)
            requestAnimationFrame(() =>
              requestAnimationFrame(() => done(performance.now())),
            );
          else requestAnimationFrame(check);
        };
        check();
      }),
    expected,
  );
}

async function chooseProject(page, name) {
  await page.getByTestId("project-picker").click();
  const item = page.getByRole("menuitem", { name, exact: true });
  await item.waitFor();
  await page.evaluate(() => {
    window.__choice = null;
    document.addEventListener(
      "click",
      () => (window.__choice ??= performance.now()),
      {
        capture: true,
        once: true,
      },
    );
  });
  await item.click();
}

async function longestTasks(cdp, during) {
  const chunks = [];
  cdp.on("Tracing.dataCollected", ({ value }) => chunks.push(...value));
  const complete = new Promise((done) =>
    cdp.once("Tracing.tracingComplete", done),
  );
  await cdp.send("Tracing.start", {
    categories: "devtools.timeline,disabled-by-default-devtools.timeline",
    transferMode: "ReportEvents",
  });
  await during();
  await cdp.send("Tracing.end");
  await complete;
  const main = chunks.find(
    (e) => e.name === "thread_name" && e.args?.name === "CrRendererMain",
  );
  const onMain = (e) => !main || (e.pid === main.pid && e.tid === main.tid);
  const runs = chunks
    .filter((e) => e.ph === "X" && e.name === "RunTask" && onMain(e))
    .sort((a, b) => b.dur - a.dur);
  // What the longest task spent its time on: script, style, layout, paint.
  const top = runs[0];
  const parts = {};
  const kinds = [
    "FunctionCall",
    "UpdateLayoutTree",
    "Layout",
    "Paint",
    "PrePaint",
    "Layerize",
    "EventDispatch",
  ];
  for (const e of top ? chunks : []) {
    if (
      e.ph !== "X" ||
      !onMain(e) ||
      e === top ||
      e.ts < top.ts ||
      e.ts + e.dur > top.ts + top.dur
    )
      continue;
    if (kinds.includes(e.name))
      parts[e.name] = (parts[e.name] ?? 0) + e.dur / 1000;
  }
  return { tasks: runs.map((e) => e.dur / 1000), parts };
}

const projectId = await seedProject({
  url: URL_,
  key: KEY,
  identifier: IDENTIFIER,
  name: "Bench 500",
  total: TOTAL,
  statuses: STATUSES,
});
const counts = await Promise.all(
  STATUSES.map(
    async (s) =>
      (
        await rest(
          `/issues.json?project_id=${projectId}&status_id=${s}&limit=1`,
        )
      ).total_count,
  ),
);
const firstLoad = (
  await rest(`/issues.json?project_id=${projectId}&status_id=*&limit=100`)
).issues;
const firstPage = STATUSES.map((s) =>
  Math.min(20, firstLoad.filter((i) => i.status.id === s).length),
);
console.log(
  `project ${IDENTIFIER} (#${projectId}): ${counts.join(" / ")} issues in ${STATUSES.length} columns`,
);

const app = await startApp({ goto: false });
try {
  await app.invoke("save_config_velk", { data: { url: URL_, api_key: KEY } });
  await app.invoke("save_columns_velk", { columns: COLUMNS });
  const { page } = app;
  await page.goto(app.baseURL + "/index.html");
  await page.getByTestId("board").waitFor();

  const times = [];
  for (let run = 0; run < RUNS; run++) {
    await chooseProject(page, "Demo");
    await page
      .locator("[data-testid=selected-project]", { hasText: "Demo" })
      .waitFor();
    await page.waitForTimeout(500);
    await chooseProject(page, "Bench 500");
    const painted = await waitPainted(page, firstPage);
    const chosen = await page.evaluate(() => window.__choice);
    times.push(painted - chosen);
  }
  console.log(
    `project choice → all columns painted (ms, ${RUNS} runs): ${stats(times)}`,
  );

  // Hold all 500: page every column to its end. The project choice is saved into the settings, which
  // reloads the board once more a moment later (pages back to 1, the held list replaced): let it land.
  await page.waitForTimeout(2000);
  for (const { id } of COLUMNS) {
    const next = page.getByTestId(`column-${id}`).getByTestId("next-page");
    const label = page.getByTestId(`column-${id}`).getByTestId("page-label");
    const fetching = next.locator(".animate-spin");
    while (await next.isEnabled()) {
      const before = await label.innerText();
      await next.click();
      // The button is disabled while a page is fetched: wait for the page to turn and the fetch to end.
      while (
        (await label.innerText()) === before ||
        (await fetching.count()) > 0
      )
        await page.waitForTimeout(20);
    }
  }
  const held = await page.evaluate(
    () =>
      JSON.parse(
        localStorage.getItem(
          Object.keys(localStorage).find(
            (k) =>
              k.startsWith("task_order_") &&
              k.endsWith("_null") &&
              !k.startsWith("task_order_1_"),
          ),
        ),
      ).length,
  );
  for (const { id } of COLUMNS) {
    const prev = page.getByTestId(`column-${id}`).getByTestId("prev-page");
    while (await prev.isEnabled()) await prev.click();
  }
  console.log(`issues held before dragging: ${held}`);

  await page.evaluate(() => {
    window.__longtasks = [];
    new PerformanceObserver((list) =>
      window.__longtasks.push(...list.getEntries().map((e) => e.duration)),
    ).observe({
      type: "longtask",
    });
  });
  const cdp = await app.context.newCDPSession(page);
  const source = page
    .getByTestId(`column-${COLUMNS[0].id}`)
    .locator("[data-issue-id]")
    .first();
  const a = await source.boundingBox();
  const targets = [];
  for (const { id } of COLUMNS.slice(1)) {
    targets.push(
      await page
        .getByTestId(`column-${id}`)
        .locator("[data-issue-id]")
        .nth(2)
        .boundingBox({ timeout: 5000 }),
    );
  }
  const { tasks, parts } = await longestTasks(cdp, async () => {
    await page.mouse.move(a.x + 40, a.y + 45);
    await page.mouse.down();
    await page.mouse.move(a.x + 48, a.y + 53, { steps: 4 });
    for (const target of targets) {
      await page.mouse.move(
        target.x + target.width / 2,
        target.y + target.height / 2,
        { steps: 25 },
      );
      await page.waitForTimeout(150);
    }
    await page.mouse.up();
    await page.waitForTimeout(1000);
  });
  const observed = await page.evaluate(() => window.__longtasks);
  const kinds = Object.entries(parts).map(([k, v]) => `${k} ${v.toFixed(1)}`);
  console.log(
    `  inside the longest task (ms; nested kinds overlap): ${kinds.join(", ")}`,
  );
  console.log(
    `drag across ${COLUMNS.length} columns with ${held} issues held: longest main-thread task ${tasks[0]?.toFixed(1) ?? "?"} ms ` +
      `(next ${tasks
        .slice(1, 4)
        .map((t) => t.toFixed(1))
        .join(
          ", ",
        )}); tasks over 50 ms: ${tasks.filter((t) => t > 50).length}; ` +
      `long tasks seen by the page: ${observed.length ? observed.map((d) => d.toFixed(0)).join(", ") : "none"}`,
  );
} finally {
  await app.close();
}
