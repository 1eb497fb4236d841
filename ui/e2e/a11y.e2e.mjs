// axe-core on the main screens against the sandbox Redmine: the shell (header and tabs), the project
// picker, the settings dialog, the projects explorer, the loaded board, its filters and the column
// editor, with counts per impact printed for each. Every screen fails on any critical or serious
// finding. And a card moved by keyboard alone, against a scripted Redmine of ours.
import { axeReport, printAxe, seriousFindings } from "./axe.mjs";
import { expect, isoDay, rest, sandboxTest, startApp, startConnectedApp, test, until } from "./harness.mjs";
import { scriptedRedmine } from "./scriptedRedmine.mjs";

const COLUMNS = [
  { id: "col_todo", title: "To do", status_id: 1 },
  { id: "col_progress", title: "In progress", status_id: 2 },
  { id: "col_review", title: "Review", status_id: 4 },
  { id: "col_done", title: "Done", status_id: 3 },
];

/**
 * Dialogs, menus and the tab's view ease in; colours read while they fade are not the ones the user
 * sees, so axe waits for the page to be still.
 */
async function settled(page) {
  await page.waitForFunction(() => {
    const panel = document.querySelector('[role="tabpanel"]');
    const still = document.getAnimations().every((a) => a.playState !== "running");
    return still && (panel === null || getComputedStyle(panel).opacity === "1");
  });
}

/** Puts open issues' due dates on today, so the board shows cards that are due soon. */
async function dueToday() {
  const { issues } = await rest("/issues.json?status_id=open&limit=100");
  const today = isoDay(new Date());
  let set = 0;
  for (const issue of issues) {
    // Redmine refuses some (a parent's dates follow its children, a start date after today).
    const moved = await rest(`/issues/${issue.id}.json`, {
      method: "PUT",
      body: JSON.stringify({ issue: { due_date: today } }),
    }).then(
      () => true,
      () => false,
    );
    if (moved) set += 1;
  }
  expect.ok(set > 0, "some issue is due today");
}

sandboxTest(
  "the main screens have no critical or serious accessibility findings",
  async () => {
    await dueToday();
    const app = await startConnectedApp({
      prepare: (a) => a.invoke("save_columns_velk", { columns: COLUMNS }),
    });
    const { page } = app;
    await page.locator("[data-issue-id]").first().waitFor({ timeout: 20_000 });
    await page.getByTestId("due-soon").first().waitFor();
    const failures = [];
    const check = async (screen, options) => {
      await settled(page);
      const report = await axeReport(page, options);
      printAxe(screen, report);
      for (const f of seriousFindings(report)) failures.push(`${screen}: ${f}`);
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

    // The dark theme is only a class on the html element.
    await page.evaluate(() => document.documentElement.classList.add("dark"));
    await check("shell, dark", { include: "body", exclude: '[role="tabpanel"]' });
    await check("board, dark", { include: '[role="tabpanel"]' });
    await page.evaluate(() => document.documentElement.classList.remove("dark"));

    await page.getByRole("tab", { name: "Proyectos" }).click();
    await page.getByTestId("view-projects").waitFor();
    await page.getByTestId("project-card").first().waitFor();
    await check("projects explorer", { include: '[role="tabpanel"]' });

    await app.close();
    expect.equal(failures, [], "critical and serious findings");
  },
  { timeout: 120_000, reset: "around" },
);

const focusedIssueId = (page) =>
  page.evaluate(() => document.activeElement?.closest("[data-issue-id]")?.getAttribute("data-issue-id"));

test(
  "keyboard only: Space, an arrow, Space moves a card to the next column and focus stays on it",
  async () => {
    const redmine = await scriptedRedmine();
    const app = await startApp();
    try {
      const { page } = app;
      await app.invoke("save_config_velk", { data: { url: redmine.url, api_key: "keyboard-key" } });
      await app.invoke("save_columns_velk", { columns: COLUMNS });
      await page.reload();
      // Issue 301 is "In Progress"; the next column to its right is "Review" (status 4).
      const card = page.getByTestId("column-col_progress").locator('[data-issue-id="301"]');
      await card.waitFor({ timeout: 20_000 });
      await card.focus();
      // Each key waits for the drag's own frame: the sensor measures the columns after pick-up.
      for (const key of ["Space", "ArrowRight", "Space"]) {
        await page.keyboard.press(key);
        await page.waitForTimeout(300);
      }
      await until("the server to hold the new status", async () => redmine.statusOf(301) === 4);
      await page.getByTestId("column-col_review").locator('[data-issue-id="301"]').waitFor();
      // The move is read back from the server before it counts as done: focus must survive that too.
      await page.locator("[data-sonner-toast]", { hasText: "#301" }).first().waitFor();
      expect.equal(await focusedIssueId(page), "301", "the focused card after the move");
      expect.equal(
        await page.getByTestId("column-col_progress").locator('[data-issue-id="301"]').count(),
        0,
        "the card left its column",
      );
    } finally {
      await app.close();
      await redmine.close();
    }
  },
  { timeout: 90_000 },
);
