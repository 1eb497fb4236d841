#!/usr/bin/env node
// The issue dialog in the real window: with the store pointed at the sandbox Redmine, a card on the
// board opens its dialog, and the seeded PNG attachment previews from its data URL (WebKitGTK decodes
// it: naturalWidth > 0). Plumbing from driver.mjs.
//
//   node tests/webdriver/issues.webdriver.mjs   (TABRIVO_BUILD picks the build folder, default build/)
// Needs TABRIVO_REDMINE_URL and TABRIVO_REDMINE_ADMIN_KEY (the sandbox's env file); skipped without
// them unless TABRIVO_REQUIRE_SANDBOX=1.
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { binary, build, Session, startDriver, until } from "./driver.mjs";

const redmineUrl = process.env.TABRIVO_REDMINE_URL;
const apiKey = process.env.TABRIVO_REDMINE_ADMIN_KEY;
const ATTACHED = Number(process.env.TABRIVO_REDMINE_ATTACHMENT_ISSUE_ID ?? 301);
const WHOLE_RUN_MS = 150_000;

if (!redmineUrl || !apiKey) {
  const required = process.env.TABRIVO_REQUIRE_SANDBOX === "1";
  console.log(
    `issues webdriver: ${required ? "FAIL" : "skipped"}: TABRIVO_REDMINE_URL / _ADMIN_KEY unset`,
  );
  process.exit(required ? 1 : 0);
}

let driver = null;
let app = null;
let failures = 0;

const cap = setTimeout(() => {
  console.error(
    `issues webdriver: the run took longer than ${WHOLE_RUN_MS / 1000} s`,
  );
  driver?.stop();
  process.exit(1);
}, WHOLE_RUN_MS);

const present = (css) =>
  until(
    css,
    () => app.script("return !!document.querySelector(arguments[0]);", [css]),
    30_000,
  );

async function step(name, fn) {
  const t0 = Date.now();
  try {
    await fn();
    console.log(`  ok   ${name} (${Date.now() - t0} ms)`);
  } catch (error) {
    failures++;
    console.log(
      `  FAIL ${name}: ${error instanceof Error ? error.message : error}`,
    );
    throw error;
  }
}

async function call(cmd, args) {
  const reply = await app.bridge({ cmd, args });
  if ("err" in reply) throw new Error(`${cmd}: ${reply.err}`);
  return reply.ok;
}

async function main() {
  if (!existsSync(binary))
    throw new Error(`${binary} is missing: build it first`);
  driver = await startDriver();
  app = await new Session(driver).open();
  console.log(`issues webdriver: ${binary} on :${driver.display}`);

  await step(
    "the store points at the sandbox and the board shows the attachment issue's card",
    async () => {
      await call("save_config_velk", {
        data: { url: redmineUrl, api_key: apiKey },
      });
      await call("save_config_velk", { data: { language: "en" } });
      await app.script("location.reload()");
      await present('[data-testid="board-search"]');
      // The board's own search narrows it to the one card.
      await app.type('[data-testid="board-search"]', String(ATTACHED));
      await present(`[data-testid="card-${ATTACHED}"]`);
    },
  );

  await step("a click on the card opens its dialog", async () => {
    await app.click(
      `[data-testid="card-${ATTACHED}"] [data-testid="card-subject"]`,
    );
    await present(
      '[data-testid="issue-detail-dialog"] [data-testid="detail-subject"]',
    );
    const id = await app.script(
      'return document.querySelector(\'[data-testid="issue-detail-dialog"] [data-testid="detail-id"]\').textContent;',
    );
    if (id.trim() !== `#${ATTACHED}`) throw new Error(`the dialog shows ${id}`);
  });

  await step("the PNG attachment previews from its data URL", async () => {
    await app.script(
      `const tile = [...document.querySelectorAll('[data-testid^="attachment-"]')]
         .find((e) => e.textContent.includes('.png'));
       tile.querySelector('button').click();`,
    );
    const width = await until(
      "the picture to decode",
      () =>
        app.script(
          `const img = document.querySelector('[data-testid="image-preview"] img');
           return img && img.complete && img.src.startsWith('data:image/png;base64,') ? img.naturalWidth : 0;`,
        ),
      30_000,
    );
    if (!(width > 0)) throw new Error(`naturalWidth ${width}`);
    const shots = join(build, "test-results");
    mkdirSync(shots, { recursive: true });
    writeFileSync(
      join(shots, "issues-webdriver.png"),
      Buffer.from(await app.get("/screenshot"), "base64"),
    );
  });
}

main()
  .catch((error) => {
    if (failures === 0) {
      failures++;
      console.error(
        `issues webdriver: ${error instanceof Error ? error.message : error}`,
      );
    }
  })
  .finally(async () => {
    await app?.close();
    clearTimeout(cap);
    driver?.stop();
    console.log(
      failures === 0
        ? "issues webdriver: all checks passed"
        : `issues webdriver: ${failures} failed`,
    );
    process.exit(failures === 0 ? 0 : 1);
  });
