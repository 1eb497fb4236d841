// The settings dialog in Chromium against the loopback test server and the sandbox Redmine:
// the language switch, the theme and the text sizes, a second account and the switch to it,
// priority colours, and pictures of the dialog in both themes (test-results/settings/).
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { expect, repoRoot, sandbox, sandboxTest as anySandboxTest, startConnectedApp } from "./harness.mjs";

const { url: URL_, userKey: USER_KEY } = sandbox;
const shots = join(repoRoot, "ui", "test-results", "settings");
mkdirSync(shots, { recursive: true });

// The second account signs in with the sandbox's other user.
const sandboxTest = (name, fn) => anySandboxTest(name, fn, { needs: ["TABRIVO_REDMINE_USER_KEY"] });

// Counts the commands the page sends, so a test can tell how many saves a burst of changes caused.
function countCommands() {
  const handler = window.webkit.messageHandlers.tabrivo;
  const post = handler.postMessage.bind(handler);
  window.__sent = [];
  handler.postMessage = (text) => {
    window.__sent.push(JSON.parse(text).cmd);
    return post(text);
  };
}

async function connectedApp(settings = {}) {
  const app = await startConnectedApp({
    settings,
    prepare: (app) => app.context.addInitScript(countCommands),
  });
  await app.page.getByRole("tablist").waitFor();
  return app;
}

async function openSettings(page, section = "account", { lists = true } = {}) {
  const dialog = page.getByTestId("settings-dialog");
  if (!(await dialog.isVisible())) await page.getByTestId("settings-button").click();
  await dialog.waitFor();
  await page.getByTestId(`section-${section}`).click();
  // The lists load when the dialog opens; wait for them before acting.
  if (!lists) return dialog;
  if (section === "account") await page.getByTestId("account-row").first().waitFor();
  else await page.getByTestId("priority-colors").locator("input").first().waitFor();
  return dialog;
}

async function choose(page, selectTestId, optionName) {
  await page.getByTestId(selectTestId).click();
  await page.getByRole("option", { name: optionName, exact: true }).click();
}

const look = (page) =>
  page.evaluate(() => ({
    dark: document.documentElement.classList.contains("dark"),
    background: getComputedStyle(document.body).backgroundColor,
    fontSize: getComputedStyle(document.documentElement).fontSize,
  }));

async function reloadApp(page) {
  await page.reload();
  await page.getByRole("tablist").waitFor();
}

sandboxTest("switching the language changes every visible text at once and is kept", async () => {
  const app = await connectedApp();
  const { page } = app;
  await openSettings(page, "app");
  await page.screenshot({ path: join(shots, "app-light-es.png") });
  const spanish = [
    "Nueva Tarea",
    "Tablero",
    "Vista Semanal",
    "Aplicación",
    "Guardar Preferencias",
    "Objetivos de Tiempo",
  ];
  await choose(page, "language-select", "English");
  await page.getByTestId("save-prefs").click();
  await page.getByText("Operation completed").first().waitFor();
  const text = await page.evaluate(() => document.body.innerText);
  for (const word of spanish) expect.ok(!text.includes(word), `"${word}" gone after the switch`);
  for (const word of ["New Issue", "Board", "Weekly View", "Application", "Save Preferences", "Time Goals"]) {
    expect.ok(text.includes(word), `"${word}" shown after the switch`);
  }
  // The weekday letters follow the interface language once it has switched.
  expect.equal(
    await page.getByTestId("weekday-3").locator("xpath=preceding-sibling::span").innerText(),
    "W",
    "Wednesday's letter",
  );
  expect.equal((await app.invoke("get_config_velk")).language, "en", "stored language");
  await reloadApp(page);
  await page.getByRole("button", { name: "New Issue" }).waitFor();
  await app.close();
});

sandboxTest("the theme applies at once, the text size from the next start", async () => {
  const app = await connectedApp();
  const { page } = app;
  await openSettings(page, "app");
  await page.getByTestId("theme-toggle").click();
  await page.waitForFunction(() => getComputedStyle(document.body).backgroundColor === "rgb(2, 6, 23)");
  expect.equal((await look(page)).dark, true, "dark at once");
  await page.screenshot({ path: join(shots, "app-dark.png") });
  await page.getByTestId("section-account").click();
  await page.getByTestId("account-row").first().waitFor();
  await page.screenshot({ path: join(shots, "account-dark.png") });

  for (const [size, label, px] of [
    ["xl", "Extra Grande", "20px"],
    ["small", "Pequeño", "14px"],
    ["large", "Grande", "18px"],
    ["normal", "Normal", "16px"],
  ]) {
    await openSettings(page, "app");
    const before = (await look(page)).fontSize;
    await choose(page, "font-size-select", label);
    await page.getByTestId("save-prefs").click();
    await page.getByText("Operación completada").first().waitFor();
    expect.equal((await look(page)).fontSize, before, `text size before the next start (${size})`);
    expect.equal((await app.invoke("get_config_velk")).font_size, size, "stored size");
    await reloadApp(page);
    const after = await look(page);
    expect.equal([after.fontSize, after.dark], [px, true], `after a reload with ${size}`);
  }
  await app.close();
});

sandboxTest("a second account is added, chosen, and the app reloads with its own address", async () => {
  const app = await connectedApp();
  const { page } = app;
  await openSettings(page);
  await page.screenshot({ path: join(shots, "account-light.png") });
  await page.getByTestId("add-account").click();
  await page.getByPlaceholder("Ej: Trabajo...").fill("Casa");
  await page.keyboard.press("Enter");
  await page.getByTestId("account-row").nth(1).waitFor();
  expect.equal(
    (await app.invoke("get_accounts_velk")).map((a) => [a.name, a.url]),
    [
      ["Principal", URL_],
      ["Casa", "https://"],
    ],
    "accounts",
  );

  let reloaded = page.waitForEvent("load");
  await page.getByTestId("account-row").nth(1).getByText("Casa").click();
  await reloaded;
  // The new account has an address but no key yet: the shell shows the tabs but loads nothing.
  await page.getByRole("tablist").waitFor();
  expect.equal(await page.getByTestId("selected-project").innerText(), "Cargando...", "no project yet");
  // Without a key the dialog's data hook is not ready, so the account list stays empty until then.
  await openSettings(page, "account", { lists: false });
  expect.equal(await page.locator("#settings-url").inputValue(), "https://", "the account's own address");
  expect.equal(await page.getByTestId("account-row").count(), 0, "account list without a ready client");

  await page.locator("#settings-url").fill(URL_ + "/");
  await page.locator("#settings-api-key").fill(USER_KEY);
  reloaded = page.waitForEvent("load");
  await page.getByTestId("save-server").click();
  await reloaded;
  await page.getByRole("tablist").waitFor();
  await page.getByTestId("selected-project").filter({ hasText: "Demo" }).waitFor();
  const config = await app.invoke("get_config_velk");
  expect.equal([config.url, config.api_key === USER_KEY], [URL_ + "/", true], "the second account's server");
  await openSettings(page);
  expect.equal(await page.locator("#settings-url").inputValue(), URL_ + "/", "address after the reload");
  expect.equal(
    await page.getByTestId("account-row").evaluateAll((rows) => rows.map((r) => r.dataset.active)),
    ["false", "true"],
    "active row",
  );
  await app.close();
});

sandboxTest("a burst of colour changes is stored once and shows again after a reload", async () => {
  const app = await connectedApp();
  const { page } = app;
  await openSettings(page, "app");
  const input = page.getByTestId("priority-colors").locator('input[type="color"]').first();
  const priorityId = (await app.invoke("get_priorities_velk"))[0].id;
  await page.evaluate(() => (window.__sent.length = 0));
  // What the native chooser does while the user drags: one input event per intermediate colour.
  await input.evaluate(async (el) => {
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    for (let i = 0; i < 10; i++) {
      setValue.call(el, `#${(0x10 + i * 0x10).toString(16).padStart(2, "0")}3366`);
      el.dispatchEvent(new Event("input", { bubbles: true }));
      await new Promise((r) => setTimeout(r, 50));
    }
  });
  await page.waitForTimeout(600);
  const sent = await page.evaluate(() => window.__sent.filter((c) => c === "save_priority_color_velk"));
  expect.equal(sent.length, 1, "colour saves");
  expect.equal(
    (await app.invoke("get_priority_colors_velk"))[String(priorityId)],
    "#a03366",
    "stored colour",
  );

  await reloadApp(page);
  await openSettings(page, "app");
  expect.equal(await input.inputValue(), "#a03366", "colour after a reload");
  await app.close();
});
