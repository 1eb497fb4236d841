// axe-core on the main screens against the sandbox Redmine: the shell (header and tabs), the project
// picker, the settings dialog, the projects explorer, the loaded board, its filters and the column
// editor, with counts per impact printed for each. Every screen fails on any critical or serious
// finding other than contrast that the product's own colours decide (printed, listed below); and a
// card moved by keyboard alone.
import { axeReport, printAxe, seriousFindings } from "./axe.mjs";
import { expect, sandbox, sandboxTest, startConnectedApp, until } from "./harness.mjs";

const COLUMNS = [
  { id: "col_todo", title: "To do", status_id: 1 },
  { id: "col_progress", title: "In progress", status_id: 2 },
  { id: "col_review", title: "Review", status_id: 4 },
  { id: "col_done", title: "Done", status_id: 3 },
];
// Contrast the product's own colours decide, which the pages cannot change:
// - the priority badges draw the priority's colour as text over a light wash of the same colour;
// - the tab bar is muted text (#64748b) on the muted background (#f1f5f9).
const FORCED_PAIRS = ["#64748b on #f1f5f9"];
const ALLOW = {
  allowContrast: (c) => c.testid === "priority-badge" || FORCED_PAIRS.includes(`${c.fg} on ${c.bg}`),
};

/** The tab's view eases in; colours read while it fades are not the ones the user sees. */
async function settledPanel(page) {
  await page.waitForFunction(() => {
    const panel = document.querySelector('[role="tabpanel"]');
    return panel !== null && getComputedStyle(panel).opacity === "1";
  });
}

sandboxTest(
  "the main screens have no critical or serious accessibility findings",
  async () => {
    const app = await startConnectedApp({
      prepare: (a) => a.invoke("save_columns_velk", { columns: COLUMNS }),
    });
    const { page } = app;
    await page.locator("[data-issue-id]").first().waitFor({ timeout: 20_000 });
    await settledPanel(page);
    const failures = [];
    const check = async (screen, options) => {
      const report = await axeReport(page, options);
      printAxe(screen, report);
      for (const f of seriousFindings(report, ALLOW)) failures.push(`${screen}: ${f}`);
    };

    await check("shell", { include: "body", exclude: '[role="tabpanel"]' });
    await check("board (loaded)", { include: '[role="tabpanel"]' });

    await page.getByTestId("toggle-filters").click();
    await page.getByTestId("filter-panel").waitFor();
    await page.waitForTimeout(400);
    await check("filters panel", { include: '[data-testid="filter-panel"]' });
    await page.getByTestId("toggle-filters").click();

    await page.getByTestId("project-picker").click();
    await page.getByRole("menu").waitFor();
    await check("project picker", { include: '[role="menu"]' });
    await page.keyboard.press("Escape");

    await page.getByTestId("open-column-editor").click();
    await page.getByTestId("column-editor").waitFor();
    await check("column editor", { include: '[data-testid="column-editor"]' });
    await page.keyboard.press("Escape");
    await page.getByTestId("column-editor").waitFor({ state: "detached" });

    await page.getByTestId("settings-button").click();
    await page.getByTestId("settings-dialog").waitFor();
    await check("settings dialog", { include: '[data-testid="settings-dialog"]' });
    await page.keyboard.press("Escape");
    await page.getByTestId("settings-dialog").waitFor({ state: "detached" });

    await page.getByRole("tab", { name: "Proyectos" }).click();
    await page.getByTestId("view-projects").waitFor();
    await page.getByTestId("project-card").first().waitFor();
    await settledPanel(page);
    await check("projects explorer", { include: '[role="tabpanel"]' });

    await app.close();
    expect.equal(failures, [], "critical and serious findings");
  },
  { timeout: 120_000 },
);

async function restStatus(id) {
  const reply = await fetch(`${sandbox.url}/issues/${id}.json`, {
    headers: { "X-Redmine-API-Key": sandbox.adminKey },
  });
  return (await reply.json()).issue.status.id;
}

async function restSetStatus(id, statusId) {
  await fetch(`${sandbox.url}/issues/${id}.json`, {
    method: "PUT",
    headers: { "X-Redmine-API-Key": sandbox.adminKey, "Content-Type": "application/json" },
    body: JSON.stringify({ issue: { status_id: statusId } }),
  });
}

const focusedIssueId = (page) =>
  page.evaluate(() => document.activeElement?.closest("[data-issue-id]")?.getAttribute("data-issue-id"));

sandboxTest(
  "keyboard only: Space, an arrow, Space moves a card to the next column and focus stays on it",
  async () => {
    const app = await startConnectedApp({
      prepare: (a) => a.invoke("save_columns_velk", { columns: COLUMNS }),
    });
    const { page } = app;
    const card = page.getByTestId("column-col_todo").locator("[data-issue-id]").first();
    await card.waitFor({ timeout: 20_000 });
    const id = Number(await card.getAttribute("data-issue-id"));
    try {
      await card.focus();
      // Each key waits for the drag's own frame: the sensor measures the columns after pick-up.
      for (const key of ["Space", "ArrowRight", "Space"]) {
        await page.keyboard.press(key);
        await page.waitForTimeout(300);
      }
      await until("Redmine to hold the new status", async () => (await restStatus(id)) === 2, 15_000);
      const moved = page.getByTestId("column-col_progress").locator(`[data-issue-id="${id}"]`);
      await moved.waitFor();
      await page.waitForTimeout(1000);
      expect.equal(await focusedIssueId(page), String(id), "the focused card after the move");
      expect.equal(await restStatus(id), 2, "the status Redmine holds");
    } finally {
      await restSetStatus(id, 1);
    }
    await app.close();
  },
  { timeout: 90_000 },
);
