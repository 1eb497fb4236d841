// The projects tab in Chromium against the sandbox Redmine: the seeded projects, search and sort,
// creating a project (checked over REST), choosing a card, and pictures of the view and its dialog
// in both themes (test-results/projects/).
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import {
  expect,
  repoRoot,
  rest,
  sandboxTest as anySandboxTest,
  startConnectedApp,
  until,
} from "./harness.mjs";

const shots = join(repoRoot, "ui", "test-results", "projects");
mkdirSync(shots, { recursive: true });

// These tests create projects: each starts from and leaves behind the seeded sandbox.
const sandboxTest = (name, fn) => anySandboxTest(name, fn, { reset: "around" });

/** An app connected to the sandbox, on the projects tab with its cards loaded. */
async function explorerApp(viewport) {
  const app = await startConnectedApp(viewport ? { viewport } : {});
  const tab = viewport
    ? app.page.getByRole("button", { name: "Proyectos" })
    : app.page.getByRole("tab", { name: "Proyectos" });
  await tab.click();
  await app.page.getByTestId("project-card").first().waitFor();
  return app;
}

const SEEDED = ["Demo", "Website", "Website API"];
const cardNames = (page) => page.getByTestId("project-name").allTextContents();
// Other sessions share the sandbox and may add projects of their own for a moment.
const seededCards = async (page) => (await cardNames(page)).filter((n) => SEEDED.includes(n));

async function setTheme(page, dark) {
  await page.evaluate((on) => document.documentElement.classList.toggle("dark", on), dark);
  await page.waitForTimeout(400); // the body's colour transition
}

sandboxTest("the tab lists, searches and sorts the seeded projects", async () => {
  const app = await explorerApp();
  const { page } = app;
  expect.equal(await seededCards(page), ["Demo", "Website", "Website API"], "loaded, by name");
  const card = (name) =>
    page.getByTestId("project-card").filter({ has: page.getByText(name, { exact: true }) });
  expect.equal(
    await card("Website API").getByTestId("project-identifier").innerText(),
    "website-api",
    "identifier badge",
  );
  expect.equal(await card("Website API").getByTestId("subproject-mark").count(), 1, "child marked");
  expect.equal(await card("Website").getByTestId("subproject-mark").count(), 0, "top level unmarked");
  await page.mouse.move(0, 0);
  await page.screenshot({ path: join(shots, "explorer-light.png") });
  await card("Website").hover();
  await page.screenshot({ path: join(shots, "explorer-hover-light.png") });
  await setTheme(page, true);
  await page.screenshot({ path: join(shots, "explorer-dark.png") });
  await setTheme(page, false);

  const search = page.getByTestId("projects-search");
  await search.fill("API");
  expect.equal(await seededCards(page), ["Website API"], "search in capitals by identifier");
  await search.fill("WEB");
  expect.equal(await seededCards(page), ["Website", "Website API"], "search by name");
  await search.fill("");

  await page.getByTestId("sort-direction").click();
  expect.equal(await seededCards(page), ["Website API", "Website", "Demo"], "name descending");
  await page.getByTestId("sort-key").click();
  await page.getByRole("option", { name: "Identificador" }).click();
  expect.equal(await seededCards(page), ["Website API", "Website", "Demo"], "identifier descending");
  await page.getByTestId("sort-direction").click();
  expect.equal(await seededCards(page), ["Demo", "Website", "Website API"], "identifier ascending");
  await app.close();
});

sandboxTest("the view and its dialog on a narrow screen", async () => {
  const app = await explorerApp({ width: 420, height: 800 });
  const { page } = app;
  await page.screenshot({ path: join(shots, "explorer-narrow-light.png") });
  await page.getByTestId("new-project").click();
  await page.waitForTimeout(300); // the opening zoom
  const box = await page.getByTestId("new-project-dialog").boundingBox();
  expect.equal(box.x >= 0 && box.x + box.width <= 420 && box.height <= 0.9 * 800 + 1, true, "dialog fits");
  await page.screenshot({ path: join(shots, "dialog-narrow-light.png") });
  await setTheme(page, true);
  await page.screenshot({ path: join(shots, "dialog-narrow-dark.png") });
  await app.close();
});

sandboxTest("a new project is created in Redmine and shows in the grid", async () => {
  const app = await explorerApp();
  const { page } = app;
  await page.getByTestId("new-project").click();
  const dialog = page.getByTestId("new-project-dialog");
  await dialog.waitFor();

  await page.locator("#new-project-name").fill("Mobile  App");
  expect.equal(await page.locator("#new-project-identifier").inputValue(), "mobile-app", "identifier");
  await dialog.getByText("Bug", { exact: true }).click();
  await dialog.getByText("Support", { exact: true }).click();
  await dialog.getByText("Wiki", { exact: true }).click();
  await dialog.getByTestId("new-project-parent").click();
  await page.getByRole("option", { name: "Website", exact: true }).click();
  await page.locator("#new-project-description").fill("Phones and tablets");
  await page.waitForTimeout(300); // the parent list's closing animation
  await page.screenshot({ path: join(shots, "dialog-light.png") });
  await setTheme(page, true);
  await page.screenshot({ path: join(shots, "dialog-dark.png") });
  await setTheme(page, false);

  // Without an identifier nothing is sent.
  await page.locator("#new-project-identifier").fill("");
  await dialog.getByTestId("create-project").click();
  await page.getByText("Nombre e Identificador son obligatorios").waitFor();
  expect.equal(
    (await rest("/projects.json?limit=100")).projects.some((p) => p.name === "Mobile  App"),
    false,
    "nothing created without an identifier",
  );
  await page.locator("#new-project-identifier").fill("mobile-app");

  await dialog.getByTestId("create-project").click();
  await page.getByText("Proyecto creado correctamente").waitFor();
  await dialog.waitFor({ state: "detached" });
  await until("the new card", async () => (await cardNames(page)).includes("Mobile  App"));

  const { project } = await rest("/projects/mobile-app.json?include=trackers,enabled_modules");
  expect.equal(project.name, "Mobile  App", "name in Redmine");
  expect.equal(project.description, "Phones and tablets", "description in Redmine");
  expect.equal(project.parent?.name, "Website", "parent in Redmine");
  expect.equal(project.is_public, true, "public");
  expect.equal(project.trackers.map((t) => t.name).sort(), ["Bug", "Support"], "trackers in Redmine");
  expect.equal(
    project.enabled_modules.map((m) => m.name).sort(),
    ["boards", "calendar", "gantt", "issue_tracking", "time_tracking", "wiki"],
    "modules in Redmine",
  );

  // The same identifier again: Redmine refuses it and the dialog keeps the input.
  await page.getByTestId("new-project").click();
  expect.equal(await page.locator("#new-project-name").inputValue(), "", "form reset after success");
  await page.locator("#new-project-name").fill("Mobile  App");
  await dialog.getByTestId("create-project").click();
  await page.getByText("Ha ocurrido un error: ", { exact: false }).waitFor();
  expect.equal(await page.locator("#new-project-identifier").inputValue(), "mobile-app", "input kept");
  await app.close();
});

sandboxTest("choosing a card makes it the current project on the board", async () => {
  const app = await explorerApp();
  const { page } = app;
  // The shell picks its initial project first, so the pick below is not overridden by it.
  await until(
    "the initial project",
    async () => (await page.getByTestId("selected-project").innerText()) !== "Cargando...",
  );
  await page
    .getByTestId("project-card")
    .filter({ hasText: "Website API" })
    .getByRole("button", { name: "Abrir Tabrivo" })
    .click();
  await page.getByTestId("view-tabrivo").waitFor();
  expect.equal(await page.getByTestId("selected-project").innerText(), "Website API", "selected");
  const { project } = await rest("/projects/website-api.json");
  await until(
    "the remembered project",
    async () => (await app.invoke("get_config_velk")).last_project_id === project.id,
  );
  await app.close();
});
