// A configured start in Chromium against the sandbox Redmine, with every bridge call recorded in
// the order the page sends it: one settings read and one client set-up for the whole page, the
// board's first issue page before any other Redmine request, the column counters after it, and no
// second load of the board when the shell remembers where the user is; and a column renamed in the
// editor during that first second is still there once the start has settled and after a restart.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { expect, sandboxTest, startApp, startConnectedApp, until } from "./harness.mjs";

const DEMO = Number(process.env.TABRIVO_REDMINE_DEMO_ID ?? 1);
/** Columns bound to the seeded statuses New, In Progress, Feedback and Resolved. */
const BOUND_COLUMNS = [
  { id: "col_todo", title: "To do", status_id: 1 },
  { id: "col_progress", title: "In progress", status_id: 2 },
  { id: "col_review", title: "Review", status_id: 4 },
  { id: "col_done", title: "Done", status_id: 3 },
];
// How long after the board shows the test keeps listening: past the shell's one-second save of the
// last project, and past any reload that save would cause.
const SETTLE_MS = 3000;

// Commands answered by the local store or by the page's own set-up, not by a Redmine request.
const LOCAL = new Set([
  "get_config_velk",
  "save_config_velk",
  "setup_redmine",
  "get_columns_velk",
  "save_columns_velk",
  "get_priority_colors_velk",
  "get_saved_filters_velk",
  "get_accounts_velk",
]);

/** Wraps the bridge so the page keeps its own log of what it sent, in order; runs before any page script. */
function recordBridge() {
  const handler = window.webkit.messageHandlers.tabrivo;
  const send = handler.postMessage.bind(handler);
  const log = [];
  Object.defineProperty(window, "__bridgeLog", { value: log });
  handler.postMessage = (text) => {
    const { cmd, args } = JSON.parse(text);
    log.push({ cmd, args: args ?? {}, at: Math.round(performance.now()) });
    return send(text);
  };
}

/** A short text for one call: the issue requests carry what tells the page from a counter. */
function describeCall({ cmd, args }) {
  if (cmd !== "get_issues_velk") return cmd;
  const parts = [args.statusId ? `status ${args.statusId}` : "page", `limit ${args.limit}`];
  return `${cmd}(${parts.join(", ")})`;
}

/** A connected app with the bound columns whose page records its bridge calls. */
function recordingApp(options = {}) {
  return startConnectedApp({
    ...options,
    prepare: async (a) => {
      await a.invoke("save_columns_velk", { columns: BOUND_COLUMNS });
      await a.context.addInitScript(recordBridge);
    },
  });
}

const bridgeLog = (page) => page.evaluate(() => window.__bridgeLog.slice());

async function recordedStart() {
  const app = await recordingApp({ settings: { last_project_id: DEMO } });
  const { page } = app;
  await page.locator("[data-issue-id]").first().waitFor({ timeout: 20_000 });
  await until("the column counters", async () => {
    const counts = await page.getByTestId("column-count").allInnerTexts();
    return counts.length > 0 && counts.every((c) => c.trim() !== "");
  });
  await page.waitForTimeout(SETTLE_MS);
  return { app, log: await bridgeLog(page) };
}

const isCounter = (call) => call.cmd === "get_issues_velk" && Boolean(call.args.statusId);
const isPage = (call) => call.cmd === "get_issues_velk" && !call.args.statusId;

sandboxTest("a configured start asks for the board first and loads it once", async () => {
  const { app, log } = await recordedStart();
  console.log(`       ${log.length} calls: ${log.map(describeCall).join(" → ")}`);

  const count = (cmd) => log.filter((c) => c.cmd === cmd).length;
  expect.equal(count("get_config_velk"), 1, "settings reads");
  expect.equal(count("setup_redmine"), 1, "client set-ups");

  const redmine = log.filter((c) => !LOCAL.has(c.cmd));
  expect.ok(redmine.length > 0, "some Redmine request");
  expect.ok(
    isPage(redmine[0]),
    `the first Redmine request is the issue page (got ${describeCall(redmine[0])})`,
  );
  expect.equal(String(redmine[0].args.projectId), String(DEMO), "the remembered project");

  const firstPage = log.findIndex(isPage);
  const firstCounter = log.findIndex(isCounter);
  expect.ok(firstCounter > firstPage, "counters after the first page");

  expect.equal(log.filter(isPage).length, 1, "issue pages");
  expect.equal(count("get_columns_velk"), 1, "column reads");
  expect.equal(count("get_projects_velk"), 1, "project lists");
  const save = log.findIndex((c) => c.cmd === "save_config_velk");
  expect.ok(save >= 0, "the shell remembers the project");
  const afterSave = log.slice(save + 1).map(describeCall);
  expect.equal(afterSave, [], "calls after the remembering save");
  await app.close();
});

sandboxTest(
  "a column renamed while the start settles is kept, and is still there after a restart",
  async () => {
    const root = mkdtempSync(join(tmpdir(), "tabrivo-e2e-rename-"));
    try {
      // No remembered project: the shell picks the first one and stores it a second later.
      const app = await recordingApp({ xdgRoot: root });
      const { page } = app;
      await page.getByTestId("open-column-editor").click();
      const title = page.getByTestId("column-editor-row").first().getByTestId("row-title");
      await title.fill("Pendiente");
      const typedAt = await page.evaluate(() => Math.round(performance.now()));

      await until(
        "the remembered project",
        async () => (await app.invoke("get_config_velk")).last_project_id,
      );
      const saveAt = (await bridgeLog(page)).find((c) => c.cmd === "save_config_velk")?.at;
      console.log(`       renamed at ${typedAt} ms, the project stored at ${saveAt} ms`);
      // On a loaded machine the rename may land after the save; what follows must hold either way.
      if (!(saveAt > typedAt)) console.log("       (the rename came after the project was stored)");
      await page.waitForTimeout(SETTLE_MS);
      expect.equal(await title.inputValue(), "Pendiente", "the editor's text once the start settled");

      await page.getByTestId("save-columns").click();
      await page.getByTestId("column-editor").waitFor({ state: "detached" });
      const shownTitle = (p) => p.getByTestId("column-col_todo").getByTestId("column-title").innerText();
      expect.equal(await shownTitle(page), "Pendiente", "the column after saving");
      expect.equal((await app.invoke("get_columns_velk"))[0].title, "Pendiente", "stored title");
      await app.close();

      const again = await startApp({ xdgRoot: root });
      await again.page.getByTestId("column-col_todo").waitFor();
      expect.equal(await shownTitle(again.page), "Pendiente", "the column after a restart");
      await again.close();
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  },
  { timeout: 120_000 },
);
