// The issue dialogs in Chromium against the loopback test server and the sandbox Redmine: the detail
// dialog against Redmine's own records (notes in both languages, subtasks, attachments previewed, saved
// and opened), its changes as REST sees them, creating from the header, the board and as a subtask,
// deleting from a card, and pictures of both dialogs in both themes, narrow and wide.
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { format } from "date-fns";
import { enUS } from "date-fns/locale/en-US";
import { es } from "date-fns/locale/es";
import { scriptedRedmine } from "./scriptedRedmine.mjs";
import { expect, rest, sandbox, sandboxTest, startApp, test, until as untilFor } from "./harness.mjs";

const DEMO = Number(process.env.TABRIVO_REDMINE_DEMO_ID ?? 1);
const PARENT = Number(process.env.TABRIVO_REDMINE_PARENT_ISSUE_ID ?? 1);
const JOURNALS = Number(process.env.TABRIVO_REDMINE_JOURNAL_ISSUE_ID ?? 1);
const ATTACHED = Number(process.env.TABRIVO_REDMINE_ATTACHMENT_ISSUE_ID ?? 301);
const shots = process.env.TABRIVO_SHOTS_DIR ?? join(tmpdir(), "tabrivo-issue-shots");
mkdirSync(shots, { recursive: true });

const until = (what, fn, ms = 15_000) => untilFor(what, fn, ms);

const issueOf = async (id) => (await rest(`/issues/${id}.json?include=journals,children,attachments`)).issue;
const childrenOf = async (id) => (await rest(`/issues.json?parent_id=${id}&status_id=*&limit=100`)).issues;

/** An app on the sandbox with the given settings, on the board. */
async function app({ settings = {}, viewport, saveDialogAnswer, xdgRoot, columns } = {}) {
  const a = await startApp({ viewport, saveDialogAnswer, xdgRoot });
  await a.invoke("save_config_velk", { data: { url: sandbox.url, api_key: sandbox.adminKey } });
  await a.invoke("save_config_velk", { data: { language: "en", ...settings } });
  if (columns) await a.invoke("save_columns_velk", { columns });
  await a.page.reload();
  await a.page.getByTestId("new-issue-button").waitFor();
  return a;
}

const dialog = (page) => page.getByTestId("issue-detail-dialog");
const toast = (page, text) => page.locator("[data-sonner-toast]", { hasText: text }).first();

/** Opens an issue the way a user finds one by number: the global search, then its hit. */
async function openIssue(page, id) {
  await page.getByTestId("global-search").fill(String(id));
  await page
    .getByTestId("search-hit")
    .filter({ hasText: `#${id}` })
    .first()
    .click();
  await dialog(page)
    .getByTestId("detail-id")
    .filter({ hasText: `#${id}` })
    .waitFor();
}

const lines = (text) => text.replace(/\r\n/g, "\n").trim();
const hours = (h) => (h === null || h === undefined ? "0h" : `${Number(h).toFixed(2)}h`);

sandboxTest(
  "the detail dialog shows what Redmine holds, with notes in both languages and subtasks",
  async () => {
    const issue = await issueOf(JOURNALS);
    const kids = await childrenOf(JOURNALS);
    for (const [language, locale] of [
      ["en", enUS],
      ["es", es],
    ]) {
      const a = await app({ settings: { language } });
      try {
        const { page } = a;
        await openIssue(page, JOURNALS);
        const d = dialog(page);
        expect.equal(await d.getByTestId("detail-subject").innerText(), issue.subject, "subject");
        expect.equal(await d.getByTestId("detail-status").innerText(), issue.status.name, "status");
        expect.equal(
          await d.getByTestId("detail-priority").first().innerText(),
          issue.priority.name,
          "priority",
        );
        expect.equal(
          await d.getByTestId("detail-estimated").innerText(),
          hours(issue.estimated_hours),
          "estimate",
        );
        if (issue.description) {
          expect.ok(
            (await d.locator(".whitespace-pre-wrap").first().innerText()).trim() === issue.description.trim(),
            "description",
          );
        }
        const notes = issue.journals.filter((j) => j.notes);
        const shown = await d
          .getByTestId("notes")
          .locator("li")
          .evaluateAll((els) => els.map((e) => e.innerText));
        expect.equal(shown.length, notes.length, "note count");
        notes.forEach((j, i) => {
          expect.ok(shown[i].includes(j.notes.trim()), `note ${i} text`);
          expect.ok(
            shown[i].includes(format(new Date(j.created_on), "dd MMM, HH:mm", { locale })),
            `note ${i} date (${language}): ${shown[i]}`,
          );
          expect.ok(shown[i].includes(j.user.name), `note ${i} author`);
        });
        if (language === "en") {
          expect.equal(issue.children.length, kids.length, "children");
          for (const kid of kids) {
            const row = d.getByTestId(`subtask-${kid.id}`);
            expect.ok((await row.innerText()).includes(kid.subject), `subtask ${kid.id} subject`);
            expect.equal(
              await d.getByTestId(`subtask-status-${kid.id}`).innerText(),
              kid.status.name,
              `subtask ${kid.id} status`,
            );
          }
          // Subtask, then back to the parent.
          await d.getByTestId(`subtask-${kids[0].id}`).locator("button").first().click();
          await d
            .getByTestId("detail-id")
            .filter({ hasText: `#${kids[0].id}` })
            .waitFor();
          await d.getByTestId("detail-parent").click();
          await d
            .getByTestId("detail-id")
            .filter({ hasText: `#${JOURNALS}` })
            .waitFor();
        }
      } finally {
        await a.close();
      }
    }
  },
  { timeout: 180_000 },
);

sandboxTest(
  "attachments: the picture previews, the download is Redmine's file, the text reaches the default handler",
  async () => {
    const issue = await issueOf(ATTACHED);
    const png = issue.attachments.find((x) => x.filename.endsWith(".png"));
    const txt = issue.attachments.find((x) => x.filename.endsWith(".txt"));
    const root = mkdtempSync(join(tmpdir(), "tabrivo-issues-"));
    // A desktop handler of our own for text files: it records the path it was given and copies the file.
    const seen = join(root, "handled");
    const handler = join(root, "viewer.sh");
    writeFileSync(handler, `#!/bin/sh\nprintf '%s' "$1" > "${seen}.path"\ncp "$1" "${seen}.content"\n`);
    chmodSync(handler, 0o755);
    mkdirSync(join(root, "data", "applications"), { recursive: true });
    mkdirSync(join(root, "config"), { recursive: true });
    writeFileSync(
      join(root, "data", "applications", "tabrivo-test-viewer.desktop"),
      `[Desktop Entry]\nType=Application\nName=Test viewer\nExec=${handler} %f\nMimeType=text/plain;\n`,
    );
    writeFileSync(
      join(root, "config", "mimeapps.list"),
      "[Default Applications]\ntext/plain=tabrivo-test-viewer.desktop\n",
    );
    const target = join(root, "saved.png");
    const a = await app({ xdgRoot: root, saveDialogAnswer: target });
    try {
      const { page } = a;
      await openIssue(page, ATTACHED);
      const d = dialog(page);
      await d.getByText(`(${issue.attachments.length})`).waitFor();

      await d.getByTestId(`attachment-${png.id}`).locator("button").first().click();
      const img = page.getByTestId("image-preview").locator("img");
      await img.waitFor();
      const width = await until("the picture to decode", () =>
        img.evaluate((el) => el.complete && el.naturalWidth),
      );
      expect.ok(width > 0, "naturalWidth > 0");
      await page.screenshot({ path: join(shots, "detail-preview.png") });
      await page.getByTestId("image-preview").click();
      await page.getByTestId("image-preview").waitFor({ state: "detached" });

      await d.getByTestId(`download-${png.id}`).click();
      await toast(page, "Operation completed").waitFor();
      const original = Buffer.from(
        await (
          await fetch(png.content_url, { headers: { "X-Redmine-API-Key": sandbox.adminKey } })
        ).arrayBuffer(),
      );
      expect.ok(readFileSync(target).equals(original), "the saved file equals Redmine's download");

      await d.getByTestId(`attachment-${txt.id}`).locator("button").first().click();
      await until("the handler to run", () => existsSync(`${seen}.content`));
      const path = readFileSync(`${seen}.path`, "utf8");
      expect.ok(
        path.startsWith(join(root, "cache", "com.Pellowen.tabrivo", "attachments") + "/"),
        `temp path ${path}`,
      );
      expect.ok(path.endsWith("/" + txt.filename), "the name keeps its extension");
      const text = await (
        await fetch(txt.content_url, { headers: { "X-Redmine-API-Key": sandbox.adminKey } })
      ).text();
      expect.equal(readFileSync(`${seen}.content`, "utf8"), text, "the handler's copy");
    } finally {
      await a.close();
      rmSync(root, { recursive: true, force: true });
    }
  },
  { timeout: 120_000 },
);

sandboxTest(
  "status, subject and description, a note and a subtask reach Redmine; a refused change shows the error",
  async () => {
    const a = await app();
    try {
      const { page } = a;
      await openIssue(page, PARENT);
      const d = dialog(page);
      const before = await issueOf(PARENT);

      const statuses = (await rest("/issue_statuses.json")).issue_statuses;
      const next = statuses.find((s) => s.id !== before.status.id && !s.is_closed);
      await d.getByTestId("detail-status").click();
      await page.getByRole("option", { name: next.name, exact: true }).click();
      await toast(page, "Operation completed").waitFor();
      await until("the status over REST", async () => (await issueOf(PARENT)).status.id === next.id);

      await d.getByTestId("detail-edit").click();
      await d.getByTestId("edit-subject").fill("Edited from the dialog");
      await d.getByTestId("edit-description").fill("First line\n  second, indented");
      await d.getByTestId("detail-save").click();
      await d.getByTestId("detail-subject").filter({ hasText: "Edited from the dialog" }).waitFor();
      const edited = await issueOf(PARENT);
      expect.equal(
        [edited.subject, lines(edited.description)],
        ["Edited from the dialog", "First line\n  second, indented"],
        "edit",
      );

      await d.getByTestId("note-input").fill("A note from the dialog");
      await d.getByTestId("send-note").click();
      await d.getByTestId("notes").getByText("A note from the dialog").waitFor();
      expect.ok(
        (await issueOf(PARENT)).journals.some((j) => j.notes === "A note from the dialog"),
        "note over REST",
      );

      await d.getByTestId("new-subtask").fill("Subtask from the dialog");
      await d.getByTestId("new-subtask").press("Enter");
      await d.getByText("Subtask from the dialog").waitFor();
      const kids = await childrenOf(PARENT);
      const added = kids.find((k) => k.subject === "Subtask from the dialog");
      expect.ok(added && added.project.id === before.project.id, "new subtask over REST");

      // A subtask deleted behind the dialog's back: the change fails, the dialog reloads from the server.
      await rest(`/issues/${added.id}.json`, { method: "DELETE" });
      await d.getByTestId(`subtask-status-${added.id}`).click();
      await page.getByRole("option", { name: next.name, exact: true }).click();
      await toast(page, "An error occurred").waitFor();
      await d.getByTestId(`subtask-${added.id}`).waitFor({ state: "detached" });
      expect.equal(
        await d.getByTestId("detail-status").innerText(),
        next.name,
        "the issue's status as the server holds it",
      );
    } finally {
      await a.close();
    }
  },
  { reset: "around", timeout: 120_000 },
);

sandboxTest(
  "creating from the header, the board and as a subtask; a refusal shows Redmine's message",
  async () => {
    let a = await app();
    try {
      const { page } = a;
      const create = page.getByTestId("create-issue-dialog");
      const newest = async () => (await rest(`/issues.json?sort=id:desc&limit=1&status_id=*`)).issues[0];

      // Header: any project, chosen in the dialog.
      await page.getByTestId("new-issue-button").click();
      await create.getByTestId("create-project").click();
      const website = (await rest(`/projects/${process.env.TABRIVO_REDMINE_WEBSITE_ID ?? 2}.json`)).project;
      await page.getByRole("option", { name: website.name, exact: true }).click();
      await create.getByLabel("Subject").fill("Created from the header");
      await create.getByLabel("Estimated").fill("1:30");
      await create.getByTestId("create-submit").click();
      await toast(page, "Task created successfully").waitFor();
      await create.waitFor({ state: "hidden" });
      const fromHeader = await newest();
      expect.equal(
        [fromHeader.subject, fromHeader.project.id, fromHeader.estimated_hours],
        ["Created from the header", website.id, 1.5],
        "header creation",
      );

      // A refusal: Redmine's own message, the form kept.
      await page.getByTestId("new-issue-button").click();
      await create.getByTestId("create-project").click();
      await page.getByRole("option", { name: website.name, exact: true }).click();
      await create.getByLabel("Subject").fill("   ");
      await create.getByTestId("create-submit").click();
      await toast(page, "Subject cannot be blank").waitFor();
      expect.ok(await create.isVisible(), "the dialog stays open");
      await page.keyboard.press("Escape");
      await create.waitFor({ state: "hidden" });

      // Board: the current project, locked.
      await page.getByTestId("board").waitFor();
      await page.getByTestId("board-add").click();
      expect.ok(await create.getByTestId("create-project").isDisabled(), "project locked");
      await create.getByLabel("Subject").fill("Created from the board");
      await create.getByTestId("create-submit").click();
      await toast(page, "Task created successfully").waitFor();
      const fromBoard = await newest();
      const selected = (await page.getByTestId("selected-project").innerText()).trim();
      expect.equal(
        [fromBoard.subject, fromBoard.project.name],
        ["Created from the board", selected],
        "board creation",
      );

      await a.close();

      // Subtask of the board's current parent: a board that shows the subtasks of PARENT.
      const parent = await issueOf(PARENT);
      a = await app({
        settings: {
          show_subtasks_in_tabrivo: true,
          last_nav_stack: [{ id: PARENT, subject: parent.subject }],
        },
      });
      await a.page.getByTestId(`crumb-${PARENT}`).waitFor();
      await a.page.getByTestId("board-add").click();
      const sub2 = a.page.getByTestId("create-issue-dialog");
      await sub2
        .getByTestId("create-parent")
        .filter({ hasText: `#${PARENT}` })
        .waitFor();
      await sub2.getByLabel("Subject").fill("Created as a subtask");
      await sub2.getByRole("button", { name: "Create Subtask" }).click();
      await toast(a.page, "Subtask created successfully").waitFor();
      const sub = await newest();
      expect.equal(
        [sub.subject, sub.parent?.id, sub.project.id],
        ["Created as a subtask", PARENT, parent.project.id],
        "subtask creation",
      );
    } finally {
      await a.close();
    }
  },
  { reset: "around", timeout: 150_000 },
);

sandboxTest(
  "deleting from a card asks first: cancel keeps the issue, confirm removes it",
  async () => {
    // The board inside the subtasks of PARENT holds few cards, so the new one shows without paging.
    const parent = await issueOf(PARENT);
    const victim = (
      await rest("/issues.json", {
        method: "POST",
        body: JSON.stringify({
          issue: {
            project_id: parent.project.id,
            parent_issue_id: PARENT,
            subject: "Delete me from a card",
            status_id: 1,
          },
        }),
      })
    ).issue;
    const a = await app({
      settings: { show_subtasks_in_tabrivo: true, last_nav_stack: [{ id: PARENT, subject: parent.subject }] },
      columns: [{ id: "col_new", title: "New", status_id: 1 }],
    });
    try {
      const { page } = a;
      const card = page.getByTestId(`card-${victim.id}`);
      await card.waitFor();
      const askDelete = async () => {
        await card.getByTestId("card-menu").click();
        await page.getByRole("menuitem", { name: "Delete" }).click();
        await page.getByTestId("confirm-dialog").waitFor();
      };
      await askDelete();
      await page.screenshot({ path: join(shots, "confirm-delete.png") });
      await page.getByTestId("confirm-cancel").click();
      await page.getByTestId("confirm-dialog").waitFor({ state: "detached" });
      expect.ok(await rest(`/issues/${victim.id}.json`), "kept after cancel");
      await askDelete();
      await page.getByTestId("confirm-action").click();
      await toast(page, "Task deleted successfully").waitFor();
      await until(
        "the issue to be gone",
        async () => (await rest(`/issues/${victim.id}.json`, { allow404: true })) === null,
      );
    } finally {
      await a.close();
    }
  },
  { reset: "around", timeout: 90_000 },
);

test(
  "pictures of both dialogs in both themes, narrow, medium and wide",
  async () => {
    const redmine = await scriptedRedmine();
    try {
      for (const theme of ["light", "dark"]) {
        const a = await startApp();
        try {
          const { page } = a;
          await a.invoke("save_config_velk", { data: { url: redmine.url, api_key: "picture-key" } });
          await a.invoke("save_config_velk", { data: { language: theme === "dark" ? "es" : "en", theme } });
          await a.page.reload();
          await page.getByTestId("new-issue-button").waitFor();
          for (const [name, viewport] of [
            ["wide", { width: 1400, height: 900 }],
            ["medium", { width: 900, height: 860 }],
            ["narrow", { width: 420, height: 860 }],
          ]) {
            // The header's search hides itself on narrow screens: find the issue wide, then narrow the window.
            await page.setViewportSize({ width: 1400, height: 900 });
            await openIssue(page, 301);
            await page.setViewportSize(viewport);
            await page.waitForTimeout(500);
            await page.screenshot({ path: join(shots, `detail-${theme}-${name}.png`) });
            await page.keyboard.press("Escape");
            await dialog(page).waitFor({ state: "hidden" });
            await page.getByTestId("new-issue-button").click();
            const create = page.getByTestId("create-issue-dialog");
            await create.getByTestId("create-status").filter({ hasText: /\S/ }).waitFor();
            await page.waitForTimeout(500);
            await page.screenshot({ path: join(shots, `create-${theme}-${name}.png`) });
            await page.keyboard.press("Escape");
            await create.waitFor({ state: "hidden" });
          }
        } finally {
          await a.close();
        }
      }
    } finally {
      await redmine.close();
    }
  },
  { timeout: 240_000 },
);
