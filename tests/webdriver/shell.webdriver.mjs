#!/usr/bin/env node
// The first steps of a new user in the real window: a fresh store shows the prompt to configure a
// server; entering the sandbox Redmine's address and key in the settings dialog reloads the app,
// which then lists the seeded projects in its picker (plumbing from driver.mjs).
//
//   node tests/webdriver/shell.webdriver.mjs   (TABRIVO_BUILD picks the build folder, default build/)
// Needs TABRIVO_REDMINE_URL and TABRIVO_REDMINE_ADMIN_KEY (the sandbox's env file); skipped without
// them unless TABRIVO_REQUIRE_SANDBOX=1.
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { binary, build, sandboxOrSkip, scriptRun, Session, startDriver, until } from "./driver.mjs";

const WHOLE_RUN_MS = 120_000;
const SEEDED = ["Demo", "Website", "Website API"];

const { url: redmineUrl, key: apiKey } = sandboxOrSkip("shell webdriver");

let driver = null;
let app = null;

const run = scriptRun("shell webdriver", WHOLE_RUN_MS, { onCap: () => driver?.stop(), stopOnFailure: true });
const { step } = run;
const textOf = (css) => app.textOf(css);
const visible = (css) => until(css, () => app.has(css));

async function main() {
  if (!existsSync(binary)) throw new Error(`${binary} is missing: build it first`);
  driver = await startDriver();
  app = await new Session(driver).open();
  console.log(`shell webdriver: ${binary} on :${driver.display}`);

  await step("a fresh store shows the prompt to configure a server", async () => {
    await visible('[data-testid="configure-prompt"]');
    const prompt = await textOf('[data-testid="configure-prompt"]');
    if (!prompt.includes("Configuración Requerida"))
      throw new Error(`prompt reads ${JSON.stringify(prompt)}`);
    await until("the logo to load", () =>
      app.script(
        "const img = document.querySelector('img[alt=\"Logo\"]'); return img && img.complete && img.naturalWidth > 0;",
      ),
    );
  });

  await step("saving the sandbox address and key in the settings reloads with the server", async () => {
    await app.click('[data-testid="configure-prompt"] button');
    await visible('[data-testid="settings-dialog"]');
    await app.type("#settings-url", redmineUrl);
    await app.type("#settings-api-key", apiKey);
    await app.click('[data-testid="save-server"]');
    // The reload comes 500 ms after the confirmation; the tabs only exist with a server.
    await until("the tabs after the reload", () =>
      app.script(
        "return !document.querySelector('[data-testid=\"settings-dialog\"]') && !!document.querySelector('[role=\"tablist\"]');",
      ),
    );
  });

  await step("the picker selects and lists the seeded projects", async () => {
    await until("a selected project", async () =>
      SEEDED.includes((await textOf('[data-testid="selected-project"]'))?.trim()),
    );
    await app.click('[data-testid="project-picker"]');
    const names = await until("the project menu", async () => {
      const list = await app.script(
        'return [...document.querySelectorAll(\'[role="menu"] [role="menuitem"]\')].map((e) => e.textContent.trim());',
      );
      return list.length >= SEEDED.length ? list : null;
    });
    for (const name of SEEDED)
      if (!names.includes(name)) throw new Error(`menu lists ${JSON.stringify(names)}`);
    // A picture of the real window for a look: the picker open over the board.
    const shots = join(build, "test-results");
    mkdirSync(shots, { recursive: true });
    writeFileSync(join(shots, "shell-webdriver.png"), Buffer.from(await app.get("/screenshot"), "base64"));
  });
}

run.finish(main, async () => {
  await app?.close();
  driver?.stop();
});
