// The board in Chromium against the loopback test server and the sandbox Redmine: the column editor,
// cards and counters against Redmine's own figures, drag and drop with its refusal, paging, saved
// views and the stored card order across restarts, the subtask levels, search, and pictures of the
// board in both themes, wide and narrow (ui/e2e/screenshots/board-*.png).
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { expect, repoRoot, rest, sandboxTest, startApp, until as untilFor } from "./harness.mjs";

const URL_ = process.env.TABRIVO_REDMINE_URL;
const ADMIN_KEY = process.env.TABRIVO_REDMINE_ADMIN_KEY;
const DEMO = Number(process.env.TABRIVO_REDMINE_DEMO_ID ?? 1);
const PARENT = Number(process.env.TABRIVO_REDMINE_PARENT_ISSUE_ID ?? 1);
const shots = join(repoRoot, "ui", "e2e", "screenshots");
mkdirSync(shots, { recursive: true });

/** The four default columns bound as the editor test binds them: New, In Progress, Feedback, Resolved. */
const BOUND = [
  { id: "col_todo", title: "To do", status_id: 1 },
  { id: "col_progress", title: "In progress", status_id: 2 },
  { id: "col_review", title: "Review", status_id: 4 },
  { id: "col_done", title: "Done", status_id: 3 },
];

// Every board test starts from the seeded data and may take a while on a loaded machine.
const boardTest = (name, fn, timeout = 120_000) => sandboxTest(name, fn, { reset: "before", timeout });

const issuesOf = (query) => rest(`/issues.json?project_id=${DEMO}&${query}`);

// Board waits allow more than the harness default: a full board load can take seconds here.
const until = (what, fn, ms = 15_000) => untilFor(what, fn, ms);

/** An app whose store points at the sandbox, with the given settings and columns, on the board tab. */
async function boardApp({ settings = {}, columns = BOUND, xdgRoot, viewport, apiKey = ADMIN_KEY } = {}) {
  const app = await startApp({ xdgRoot, viewport });
  await app.invoke("save_config_velk", { data: { url: URL_, api_key: apiKey } });
  // Per-account settings need the account that the first save creates.
  if (Object.keys(settings).length) await app.invoke("save_config_velk", { data: settings });
  if (columns) await app.invoke("save_columns_velk", { columns });
  await app.page.reload();
  await app.page.getByTestId("board").waitFor();
  return app;
}

const column = (page, id) => page.getByTestId(`column-${id}`);
const cardIds = async (page, id) =>
  await column(page, id)
    .locator("[data-issue-id]")
    .evaluateAll((els) => els.map((e) => Number(e.dataset.issueId)));
const countText = (page, id) => column(page, id).getByTestId("column-count").innerText();

async function waitForCards(page, id) {
  await column(page, id).locator("[data-issue-id]").first().waitFor();
}

const toast = (page, text) => page.locator("[data-sonner-toast]", { hasText: text }).first();

/** Drags with the pointer the way a user does: press, move past the 5-pixel threshold, glide, release. */
async function drag(page, source, target, { dy = 0, beforeDrop } = {}) {
  const a = await source.boundingBox();
  const b = await target.boundingBox();
  const x0 = a.x + 40;
  const y0 = a.y + 45;
  await page.mouse.move(x0, y0);
  await page.mouse.down();
  await page.mouse.move(x0 + 8, y0 + 8, { steps: 4 });
  const x1 = b.x + b.width / 2;
  const y1 = b.y + b.height / 2 + dy;
  await page.mouse.move(x1, y1, { steps: 15 });
  await page.waitForTimeout(200);
  await page.mouse.move(x1 + 2, y1 + 2, { steps: 2 });
  await page.waitForTimeout(100);
  await beforeDrop?.();
  await page.mouse.up();
}

/** The first `n` ids of a status among the board's initial load of 100, in Redmine's order. */
async function firstLoadIds(statusId, n = 20) {
  const all = await issuesOf("status_id=*&limit=100");
  return all.issues
    .filter((i) => i.status.id === statusId)
    .map((i) => i.id)
    .slice(0, n);
}

boardTest("the column editor binds the four columns to statuses and saves them", async () => {
  const app = await boardApp({ columns: null });
  const { page } = app;
  // The stored defaults: four columns bound to nothing, every shown issue an orphan.
  await until(
    "the default columns",
    async () =>
      (await page.getByTestId("column-editor-row").count()) === 0 &&
      (await page.locator("[data-testid^=column-col_]").count()) === 4,
  );
  expect.equal(await countText(page, "col_todo"), "?", "unbound counter");
  await until(
    "orphans",
    async () =>
      (await page
        .getByTestId("orphan-count")
        .innerText()
        .catch(() => "")) === "100",
  );

  await page.getByTestId("open-column-editor").click();
  const rows = page.getByTestId("column-editor-row");
  await rows.first().waitFor();
  expect.equal(await rows.count(), 4, "editor rows");
  const choose = async (index, name) => {
    await rows.nth(index).getByTestId("row-status").click();
    await page.getByRole("option", { name, exact: true }).click();
  };
  await choose(0, "New");
  // A status another row binds is offered disabled and marked as in use.
  await rows.nth(1).getByTestId("row-status").click();
  const taken = page.getByRole("option", { name: "New (En uso)" });
  expect.equal(await taken.getAttribute("aria-disabled"), "true", "bound status disabled");
  await page.getByRole("option", { name: "In Progress", exact: true }).click();
  await choose(2, "Feedback");
  await choose(3, "Resolved");
  await rows.nth(3).getByTestId("row-title").fill("Hecho");
  await page.getByTestId("save-columns").click();
  await toast(page, "Operación completada").waitFor();
  await page.getByTestId("column-editor").waitFor({ state: "detached" });

  const stored = await app.invoke("get_columns_velk");
  expect.equal(
    stored.map((c) => [c.id, c.status_id]),
    [
      ["col_todo", 1],
      ["col_progress", 2],
      ["col_review", 4],
      ["col_done", 3],
    ],
    "stored columns",
  );
  expect.equal(stored[3].title, "Hecho", "edited title");
  // A status bound anew has no counter until the next load.
  expect.equal(await countText(page, "col_todo"), "?", "counter right after saving");
  await app.close();
});

boardTest("cards and counters match Redmine's", async () => {
  const app = await boardApp();
  const { page } = app;
  for (const { id, status_id } of BOUND) {
    const { total_count } = await issuesOf(`status_id=${status_id}&limit=1`);
    await until(`counter of ${id}`, async () => (await countText(page, id)) === String(total_count));
    await waitForCards(page, id);
    expect.equal(await cardIds(page, id), await firstLoadIds(status_id), `cards of ${id}`);
  }
  // Closed and Rejected issues among the first 100 have no column.
  const all = await issuesOf("status_id=*&limit=100");
  const orphans = all.issues.filter((i) => ![1, 2, 3, 4].includes(i.status.id)).length;
  expect.equal(await page.getByTestId("orphan-count").innerText(), String(orphans), "orphan count");

  // Pictures in both themes, wide and narrow.
  for (const theme of ["light", "dark"]) {
    await app.invoke("save_config_velk", { data: { theme } });
    for (const [size, viewport] of [
      ["wide", { width: 1400, height: 900 }],
      ["narrow", { width: 420, height: 860 }],
    ]) {
      await page.setViewportSize(viewport);
      await page.reload();
      await waitForCards(page, "col_todo");
      await page.waitForTimeout(400);
      await page.screenshot({ path: join(shots, `board-${theme}-${size}.png`) });
    }
  }
  await app.close();
});

boardTest("dragging a card to another column changes its status in Redmine", async () => {
  const app = await boardApp();
  const { page } = app;
  await until("counters", async () => (await countText(page, "col_progress")) !== "?");
  await waitForCards(page, "col_todo");
  await waitForCards(page, "col_progress");
  const [moved] = await cardIds(page, "col_todo");
  const [target] = await cardIds(page, "col_progress");
  const before = [await countText(page, "col_todo"), await countText(page, "col_progress")].map(Number);

  await drag(page, page.getByTestId(`card-${moved}`), page.getByTestId(`card-${target}`), {
    beforeDrop: async () => {
      // Mid-drag: the copy follows the pointer, the card stays as a dashed placeholder in its new column.
      await page.getByTestId("drag-overlay-card").waitFor();
      expect.ok(
        await column(page, "col_progress").locator("[data-placeholder]").count(),
        "placeholder in the target",
      );
      await page.screenshot({ path: join(shots, "board-dragging.png") });
    },
  });
  await toast(page, `Tarea #${moved} movida a In progress`).waitFor();
  expect.ok((await cardIds(page, "col_progress")).includes(moved), "card shown in the target column");
  expect.ok(!(await cardIds(page, "col_todo")).includes(moved), "card gone from the origin column");
  const { issue } = await rest(`/issues/${moved}.json`);
  expect.equal(issue.status.id, 2, "status in Redmine");
  expect.equal(
    [await countText(page, "col_todo"), await countText(page, "col_progress")].map(Number),
    [before[0] - 1, before[1] + 1],
    "counters after the move",
  );

  await app.close();
});

boardTest("a refused move puts the card back and shows the error", async () => {
  const app = await boardApp();
  const { page } = app;
  await waitForCards(page, "col_todo");
  await waitForCards(page, "col_progress");
  const originOrder = await cardIds(page, "col_todo");
  const victim = originOrder[1];
  // Deleted on the server while the board still shows it: the status change answers 404.
  await rest(`/issues/${victim}.json`, { method: "DELETE" });
  await drag(
    page,
    page.getByTestId(`card-${victim}`),
    page.getByTestId(`card-${(await cardIds(page, "col_progress"))[0]}`),
  );
  await toast(page, "No se encontró el recurso en Redmine.").waitFor();
  await until(
    "the card back in place",
    async () => JSON.stringify(await cardIds(page, "col_todo")) === JSON.stringify(originOrder),
  );
  expect.ok(!(await cardIds(page, "col_progress")).includes(victim), "not left in the target column");
  await app.close();
});

boardTest("next page shows the following 20 cards, fetching them when the held ones run out", async () => {
  const app = await boardApp();
  const { page } = app;
  const pageFetches = [];
  page.on("request", (request) => {
    if (!request.url().endsWith("/invoke")) return;
    const body = JSON.parse(request.postData() ?? "{}");
    if (body.cmd === "get_issues_velk" && body.args?.limit === 20) pageFetches.push(body.args);
  });
  await waitForCards(page, "col_todo");
  const all = (await issuesOf("status_id=1&limit=100")).issues.map((i) => i.id);
  const held = (await firstLoadIds(1, 100)).length;
  const todo = column(page, "col_todo");
  for (let p = 1; p <= 4; p++) {
    const expected = all.slice((p - 1) * 20, p * 20);
    await until(
      `page ${p}`,
      async () => JSON.stringify(await cardIds(page, "col_todo")) === JSON.stringify(expected),
    );
    expect.equal(await todo.getByTestId("page-label").innerText(), `Pág ${p}`, "page label");
    if (p < 4) await todo.getByTestId("next-page").click();
  }
  // The first fetch asks for 20 of that status at the number already held.
  expect.equal(
    pageFetches[0],
    { projectId: String(DEMO), statusId: "1", parentId: null, limit: 20, offset: held },
    "first page fetch",
  );
  await todo.getByTestId("prev-page").click();
  await until("back to page 3", async () => (await todo.getByTestId("page-label").innerText()) === "Pág 3");
  await app.close();
});

boardTest("a saved view filters by assignee and survives a restart", async () => {
  const root = mkdtempSync(join(tmpdir(), "board-views-"));
  try {
    const ana = (await rest("/users/5.json")).user;
    const anaIssues = new Set(
      (await issuesOf("status_id=*&assigned_to_id=5&limit=100")).issues.map((i) => i.id),
    );
    const checkFiltered = async (page) => {
      await until("filtered cards", async () => {
        const shown = await cardIds(page, "col_todo");
        return shown.length > 0 && shown.every((id) => anaIssues.has(id));
      });
      for (const { id } of BOUND) {
        for (const issue of await cardIds(page, id)) expect.ok(anaIssues.has(issue), `#${issue} is Ana's`);
      }
    };

    let app = await boardApp({ xdgRoot: root });
    let { page } = app;
    await waitForCards(page, "col_todo");
    await page.getByTestId("toggle-filters").click();
    await page.getByTestId("filter-Asignado").click();
    await page.getByRole("option", { name: `${ana.firstname} ${ana.lastname}` }).click();
    await page.keyboard.press("Escape");
    await checkFiltered(page);
    await page.getByTestId("save-view").click();
    await page.getByTestId("view-name").fill("Solo Ana");
    await page.keyboard.press("Enter");
    await toast(page, "Vista guardada").waitFor();
    await page.getByTestId("saved-view").filter({ hasText: "Solo Ana" }).waitFor();
    await app.close();

    app = await startApp({ xdgRoot: root });
    page = app.page;
    await waitForCards(page, "col_todo");
    await page.getByTestId("toggle-filters").click();
    await page.getByTestId("saved-view").filter({ hasText: "Solo Ana" }).click();
    await checkFiltered(page);
    await app.close();
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
});

boardTest("the stored card order survives a restart", async () => {
  const app = await boardApp();
  let { page } = app;
  await waitForCards(page, "col_todo");
  const [first, second, third] = await cardIds(page, "col_todo");
  await drag(page, page.getByTestId(`card-${third}`), page.getByTestId(`card-${first}`), { dy: -20 });
  await until(
    "the reordered column",
    async () => (await cardIds(page, "col_todo")).slice(0, 3).join() === [third, first, second].join(),
  );
  const key = `task_order_${DEMO}_null`;
  const stored = await page.evaluate((k) => JSON.parse(localStorage.getItem(k)), key);
  expect.ok(stored.indexOf(third) < stored.indexOf(first), "stored order");
  // No request for a move within a column: Redmine keeps the status.
  expect.equal((await rest(`/issues/${third}.json`)).issue.status.id, 1, "status unchanged");

  await page.close();
  page = await app.context.newPage();
  await page.goto(app.baseURL + "/index.html");
  await page.getByTestId("board").waitFor();
  await waitForCards(page, "col_todo");
  expect.equal(
    (await cardIds(page, "col_todo")).slice(0, 3),
    [third, first, second],
    "order after the restart",
  );
  await app.close();
});

boardTest("the subtask mode steps into an issue and back", async () => {
  const parent = (await rest(`/issues/${PARENT}.json`)).issue;
  const children = (await rest(`/issues.json?parent_id=${PARENT}&status_id=*`)).issues;
  const child = children.find((c) => c.id === 2) ?? children[0];
  const grandchildren = (await rest(`/issues.json?parent_id=${child.id}&status_id=*`)).issues.map(
    (i) => i.id,
  );
  const columns = [1, 4, 3, 5].map((status_id, i) => ({ id: `c${i}`, title: `S${status_id}`, status_id }));
  const app = await boardApp({
    columns,
    settings: { show_subtasks_in_tabrivo: true, last_nav_stack: [{ id: PARENT, subject: parent.subject }] },
  });
  const { page } = app;
  const shown = async () =>
    (await Promise.all(columns.map((c) => cardIds(page, c.id)))).flat().sort((a, b) => a - b);
  await until(
    "the parent's subtasks",
    async () =>
      (await shown()).join() ===
      children
        .map((c) => c.id)
        .sort((a, b) => a - b)
        .join(),
  );
  expect.equal(await page.getByTestId(`crumb-${PARENT}`).innerText(), parent.subject, "breadcrumb");

  await page.getByTestId(`card-${child.id}`).getByTestId("enter-task").click();
  await until(
    "the child's subtasks",
    async () => (await shown()).join() === grandchildren.sort((a, b) => a - b).join(),
  );
  await page.getByTestId(`crumb-${child.id}`).waitFor();

  await page.getByTestId(`crumb-${PARENT}`).click();
  await until("back one level", async () => (await shown()).includes(child.id));
  await page.getByTestId("crumb-home").click();
  const topLevel = (await issuesOf("status_id=*&parent_id=!*&limit=100")).issues;
  await until("the top level", async () => {
    const ids = await shown();
    return ids.length > 0 && ids.every((id) => topLevel.some((i) => i.id === id));
  });
  expect.ok(!(await shown()).includes(child.id), "subtasks hidden at the top level");
  await app.close();
});

boardTest("search finds issues by number and by text", async () => {
  const app = await boardApp();
  const { page } = app;
  await waitForCards(page, "col_todo");
  const box = page.getByTestId("board-search").first();
  const [wanted] = await cardIds(page, "col_progress");
  await box.fill(String(wanted));
  await until("the hit by number", async () => {
    const all = (await Promise.all(BOUND.map((c) => cardIds(page, c.id)))).flat();
    return all.length === 1 && all[0] === wanted;
  });

  const subject = (await rest(`/issues/${wanted}.json`)).issue.subject;
  const word = subject.split(/\s+/).find((w) => w.length >= 6) ?? subject;
  await box.fill(word);
  await until("hits by text", async () =>
    (await Promise.all(BOUND.map((c) => cardIds(page, c.id)))).flat().includes(wanted),
  );
  const found = await rest(`/search.json?q=${encodeURIComponent(word)}&issues=1&scope=all&limit=100`);
  const hitIds = new Set(found.results.filter((r) => r.type.startsWith("issue")).map((r) => r.id));
  for (const c of BOUND)
    for (const id of await cardIds(page, c.id)) expect.ok(hitIds.has(id), `#${id} is a hit`);

  await box.fill("");
  await until("the board again", async () => (await cardIds(page, "col_todo")).length === 20);
  await app.close();
});

sandboxTest(
  "as a developer, a move Redmine's workflow forbids goes back with the error; an allowed one stands",
  async () => {
    const app = await boardApp({ apiKey: process.env.TABRIVO_REDMINE_USER_KEY });
    const { page } = app;
    for (const { id } of BOUND)
      await until(`counter of ${id}`, async () => (await countText(page, id)) !== "?");
    await waitForCards(page, "col_review");
    await waitForCards(page, "col_todo");
    const counters = async () => Promise.all(BOUND.map(({ id }) => countText(page, id)));
    const before = await counters();
    const reviewOrder = await cardIds(page, "col_review");
    const [refused, allowed] = reviewOrder;

    // Feedback to New: Redmine answers success and keeps Feedback.
    await drag(
      page,
      page.getByTestId(`card-${refused}`),
      page.getByTestId(`card-${(await cardIds(page, "col_todo"))[0]}`),
    );
    await toast(page, "El servidor no aceptó el cambio.").waitFor();
    await until(
      "the card back in Feedback",
      async () => JSON.stringify(await cardIds(page, "col_review")) === JSON.stringify(reviewOrder),
    );
    expect.ok(!(await cardIds(page, "col_todo")).includes(refused), "not left in New");
    expect.equal(await counters(), before, "counters after the refusal");
    expect.equal((await rest(`/issues/${refused}.json`)).issue.status.id, 4, "status in Redmine");
    expect.equal(
      await page.locator("[data-sonner-toast]", { hasText: "movida a" }).count(),
      0,
      "no success toast for the refused move",
    );

    // Feedback to In Progress is allowed.
    await drag(
      page,
      page.getByTestId(`card-${allowed}`),
      column(page, "col_progress").getByTestId("column-cards"),
    );
    await toast(page, `Tarea #${allowed} movida a In progress`).waitFor();
    expect.equal((await rest(`/issues/${allowed}.json`)).issue.status.id, 2, "allowed status in Redmine");
    expect.ok((await cardIds(page, "col_progress")).includes(allowed), "allowed card in In progress");
    await app.close();
  },
  { needs: ["TABRIVO_REDMINE_USER_KEY"], reset: "before", timeout: 120_000 },
);
