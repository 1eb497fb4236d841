// The application shell in Chromium against the loopback test server and the sandbox Redmine:
// first start, connecting, the project picker (selection, order, hidden projects) across reloads,
// the global search, an unreachable server and its retry, and pictures of the shell in both themes
// (test-results/shell/).
import { mkdirSync } from "node:fs";
import { createServer, request } from "node:http";
import { join } from "node:path";
import {
  expect,
  repoRoot,
  sandbox,
  sandboxTest,
  startApp,
  startConnectedApp,
  test,
  until,
} from "./harness.mjs";
import { scriptedRedmine } from "./scriptedRedmine.mjs";

const { url: URL_, adminKey: ADMIN_KEY } = sandbox;
const SEEDED = ["Demo", "Website", "Website API"];
const shots = join(repoRoot, "ui", "test-results", "shell");
mkdirSync(shots, { recursive: true });

/** An app whose store already points at the sandbox, as after a first configuration. */
async function connectedApp(settings = {}) {
  const app = await startConnectedApp({ settings });
  await app.page.getByRole("tablist").waitFor();
  return app;
}

const selectedProject = (page) => page.getByTestId("selected-project");

async function pickerNames(page) {
  const menu = page.getByRole("menu");
  if (!(await menu.isVisible())) await page.getByTestId("project-picker").click();
  await menu.getByRole("menuitem").first().waitFor();
  return menu.getByRole("menuitem").allInnerTexts();
}

sandboxTest(
  "a first start asks for a server, refuses a wrong key and connects with the right one",
  async () => {
    const app = await startApp();
    const { page } = app;
    const prompt = page.getByTestId("configure-prompt");
    await prompt.waitFor();
    expect.equal(await prompt.getByRole("heading").innerText(), "Configuración Requerida", "prompt heading");
    expect.equal(await selectedProject(page).innerText(), "Cargando...", "picker before a server");
    await page.screenshot({ path: join(shots, "first-start.png") });

    await page.getByRole("button", { name: "Configurar Redmine" }).click();
    await page.locator("#settings-url").fill(URL_);
    await page.locator("#settings-api-key").fill("0000000000000000000000000000000000000000");
    await page.getByTestId("save-server").click();
    await page.getByText("Error de autenticación: Revisa tu API Key.").waitFor();
    expect.equal((await app.invoke("get_config_velk")).url, null, "stored address after a refused key");
    expect.equal(await page.getByTestId("settings-dialog").isVisible(), true, "dialog stays open");

    await page.locator("#settings-api-key").fill(ADMIN_KEY);
    const reloaded = page.waitForEvent("load");
    await page.getByTestId("save-server").click();
    await reloaded;
    await page.getByRole("tablist").waitFor();
    await until("the first project", async () => (await selectedProject(page).innerText()) === "Demo");
    expect.equal(await pickerNames(page), SEEDED, "picker");
    const accounts = await app.invoke("get_accounts_velk");
    expect.equal(
      accounts.map((a) => [a.name, a.url]),
      [["Principal", URL_]],
      "the first account",
    );
    await app.close();
  },
);

sandboxTest("the chosen project, the picker order and hidden projects survive a reload", async () => {
  const app = await connectedApp();
  const { page } = app;
  await until("the first project", async () => (await selectedProject(page).innerText()) === "Demo");

  await page.getByRole("tab", { name: "Vista Semanal" }).click();
  await page.getByTestId("view-week").waitFor();
  await pickerNames(page);
  await page.getByRole("menuitem", { name: "Website", exact: true }).click();
  await page.getByTestId("view-tabrivo").waitFor();
  expect.equal(await selectedProject(page).innerText(), "Website", "selected");
  await until(
    "the remembered project",
    async () => (await app.invoke("get_config_velk")).last_project_id === 2,
  );
  await page.reload();
  await until(
    "the project after a reload",
    async () => (await selectedProject(page).innerText()) === "Website",
  );

  // Drag "Website API" by its grip onto "Demo".
  await pickerNames(page);
  const rows = page.getByTestId("project-row");
  const grip = rows.nth(2).locator("span").first();
  const target = await rows.nth(0).boundingBox();
  const from = await grip.boundingBox();
  await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
  await page.mouse.down();
  for (let i = 1; i <= 10; i++) {
    await page.mouse.move(from.x + from.width / 2, from.y + ((target.y + 4 - from.y) * i) / 10);
  }
  await page.mouse.up();
  await until("the new order", async () => (await pickerNames(page)).join() === "Website API,Demo,Website");
  expect.equal(
    await page.evaluate(() => localStorage.getItem("tabrivo_project_order")),
    '["3","1","2"]',
    "stored order",
  );

  const demoRow = rows.filter({ hasText: /^Demo$/ });
  await demoRow.hover();
  await demoRow.getByTestId("project-hide-toggle").click();
  expect.equal(await pickerNames(page), ["Website API", "Website"], "picker after hiding");
  expect.equal(
    await page.getByTestId("hidden-projects-toggle").innerText(),
    "Proyectos Ocultos (1)",
    "hidden row",
  );
  await page.screenshot({ path: join(shots, "picker-light.png") });

  await page.reload();
  await page.getByRole("tablist").waitFor();
  expect.equal(await pickerNames(page), ["Website API", "Website"], "picker after a reload");
  expect.equal(
    await page.evaluate(() => localStorage.getItem("tabrivo_hidden_projects")),
    "[1]",
    "stored hidden",
  );
  await app.close();
});

sandboxTest("the global search finds an issue by number", async () => {
  const app = await connectedApp();
  const { page } = app;
  const field = page.getByTestId("global-search");
  await field.fill("1");
  const hit = page.getByTestId("search-hit").filter({ hasText: "#1" }).first();
  await hit.waitFor();
  await page.screenshot({ path: join(shots, "search-light.png") });
  await hit.click();
  expect.equal(await field.inputValue(), "", "search text after choosing a hit");
  await app.close();
});

sandboxTest("the shell in the dark theme, in English and at the large text size", async () => {
  const app = await connectedApp({ theme: "dark", font_size: "large", language: "en" });
  const { page } = app;
  await until("the first project", async () => (await selectedProject(page).innerText()) === "Demo");
  // The body eases into a new theme's colours; read them once the transition has ended.
  await page.waitForFunction(() => document.body.getAnimations().every((a) => a.playState !== "running"));
  const look = await page.evaluate(() => ({
    classes: document.documentElement.className,
    background: getComputedStyle(document.body).backgroundColor,
    fontSize: getComputedStyle(document.documentElement).fontSize,
  }));
  expect.equal(look.background, "rgb(2, 6, 23)", "dark background");
  expect.equal(look.fontSize, "18px", "large text");
  expect.ok(
    /\bdark\b/.test(look.classes) && /\bfont-large\b/.test(look.classes),
    `html classes ${look.classes}`,
  );
  expect.equal(
    await page.getByRole("tab").allInnerTexts(),
    ["Board", "Weekly View", "Projects", "Analytics"],
    "tabs",
  );
  await page.screenshot({ path: join(shots, "shell-dark.png") });
  await app.invoke("save_config_velk", { data: { theme: "light", font_size: "normal" } });
  await page.reload();
  await page.getByRole("tablist").waitFor();
  await page.screenshot({ path: join(shots, "shell-light.png") });
  await page.setViewportSize({ width: 420, height: 820 });
  await page.screenshot({ path: join(shots, "shell-narrow-light.png") });
  await app.close();
});

/** A free loopback port: nothing listens on it once this resolves. */
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

/** A server of ours on `port` that passes every request on to `to` (the sandbox Redmine by default). */
function startRelay(port, to = URL_) {
  const target = new globalThis.URL(to);
  const relay = createServer((req, res) => {
    const upstream = request(
      { host: target.hostname, port: target.port, path: req.url, method: req.method, headers: req.headers },
      (reply) => {
        res.writeHead(reply.statusCode ?? 502, reply.headers);
        reply.pipe(res);
      },
    );
    upstream.once("error", () => res.writeHead(502).end());
    req.pipe(upstream);
  });
  return new Promise((resolve) => relay.listen(port, "127.0.0.1", () => resolve(relay)));
}

sandboxTest(
  "with the server unreachable the picker says why, and its retry works once it answers",
  async () => {
    const port = await freePort();
    const app = await startConnectedApp({
      settings: { url: `http://127.0.0.1:${port}` },
      // One column bound to "New", so the board has cards to show once the server answers.
      prepare: (a) =>
        a.invoke("save_columns_velk", { columns: [{ id: "col_new", title: "New", status_id: 1 }] }),
    });
    const { page } = app;
    await until(
      "the error on the picker",
      async () => (await selectedProject(page).innerText()) === "Ha ocurrido un error",
    );
    await page.getByTestId("project-picker").click();
    const alert = page.getByTestId("projects-error");
    expect.equal(
      (await alert.innerText()).split("\n").filter((line) => line.trim() !== ""),
      [
        "No se pudieron cargar los proyectos.",
        "No se pudo conectar con el servidor. Revisa tu internet o la URL.",
        "Reintentar",
      ],
      "the picker's message",
    );
    await page.screenshot({ path: join(shots, "picker-unreachable.png") });

    const relay = await startRelay(port);
    try {
      await alert.getByRole("menuitem", { name: "Reintentar" }).click();
      await until("the first project", async () => (await selectedProject(page).innerText()) === "Demo");
      expect.equal(await pickerNames(page), SEEDED, "picker after the retry");
      await page.keyboard.press("Escape");
      await page.locator("[data-issue-id]").first().waitFor({ timeout: 20_000 });
    } finally {
      relay.closeAllConnections();
      await new Promise((resolve) => relay.close(resolve));
    }
    await app.close();
  },
);

async function stopRelay(relay) {
  relay.closeAllConnections();
  await new Promise((resolve) => relay.close(resolve));
}

const linesOf = async (locator) =>
  (await locator.innerText()).split("\n").filter((line) => line.trim() !== "");

/** The page in the light and dark themes, wide and narrow, under `name`-THEME-WIDTH.png. */
async function shootBothThemes(page, name) {
  for (const dark of [false, true]) {
    await page.evaluate((on) => document.documentElement.classList.toggle("dark", on), dark);
    for (const width of [1400, 390]) {
      await page.setViewportSize({ width, height: 900 });
      await page.waitForTimeout(400);
      const theme = dark ? "dark" : "light";
      await page.screenshot({
        path: join(shots, `${name}-${theme}-${width === 1400 ? "wide" : "narrow"}.png`),
      });
    }
  }
  await page.evaluate(() => document.documentElement.classList.remove("dark"));
  await page.setViewportSize({ width: 1400, height: 900 });
}

test(
  "with the server unreachable the board says why, a failed sync is told, and retries work once it answers",
  async () => {
    const unreachable = "No se pudo conectar con el servidor. Revisa tu internet o la URL.";
    // A scripted Redmine behind a relay of ours: stopping the relay is the server going away.
    const redmine = await scriptedRedmine();
    const port = await freePort();
    const app = await startApp();
    const { page } = app;
    await app.invoke("save_config_velk", {
      data: { url: `http://127.0.0.1:${port}`, api_key: "relay-key", last_project_id: 1 },
    });
    await app.invoke("save_columns_velk", {
      columns: [{ id: "col_progress", title: "In progress", status_id: 2 }],
    });
    await page.reload();
    const boardError = page.getByTestId("board-error");
    const cards = page.locator("[data-issue-id]");
    await boardError.waitFor();
    expect.equal(
      await linesOf(boardError),
      ["No se pudo cargar el tablero.", unreachable, "Reintentar"],
      "the board's message at start",
    );
    expect.equal(await selectedProject(page).innerText(), "Ha ocurrido un error", "the picker at start");
    await shootBothThemes(page, "board-unreachable");

    let relay = await startRelay(port, redmine.url);
    try {
      await boardError.getByRole("button", { name: "Reintentar" }).click();
      await cards.first().waitFor({ timeout: 20_000 });
      expect.equal(await boardError.count(), 0, "the board's error after its retry");
      await page.getByTestId("project-picker").click();
      await page.getByTestId("projects-retry").click();
      await until("the first project", async () => (await selectedProject(page).innerText()) === "Demo");
      expect.equal(await page.getByTestId("projects-error").count(), 0, "the picker's error after its retry");
      await page.keyboard.press("Escape");

      // The server goes away while the board is open: Sync says so, and the held cards stay.
      await stopRelay(relay);
      relay = null;
      await page.getByTestId("sync-button").click();
      await page.locator("[data-sonner-toast]", { hasText: "Sincronizando con Redmine..." }).waitFor();
      await page.locator("[data-sonner-toast][data-type=error]", { hasText: unreachable }).first().waitFor();
      await boardError.waitFor();
      expect.equal(await linesOf(boardError), ["No se pudo cargar el tablero.", unreachable, "Reintentar"]);
      expect.ok((await cards.count()) > 0, "the held cards stay on the board");
      await shootBothThemes(page, "sync-unreachable");

      relay = await startRelay(port, redmine.url);
      await boardError.getByRole("button", { name: "Reintentar" }).click();
      await until("the board's error to go", async () => (await boardError.count()) === 0);
      expect.ok((await cards.count()) > 0, "cards after the second retry");
    } finally {
      if (relay) await stopRelay(relay);
      await redmine.close();
    }
    await app.close();
  },
  { timeout: 120_000 },
);
