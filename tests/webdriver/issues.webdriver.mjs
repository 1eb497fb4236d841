#!/usr/bin/env node
// The issue dialog in the real window: with the store pointed at a scripted Redmine on loopback, a
// card on the board opens its dialog, and the PNG attachment previews from its data URL (WebKitGTK
// decodes it: naturalWidth > 0). Plumbing from driver.mjs; the server from ui/e2e.
//
//   node tests/webdriver/issues.webdriver.mjs   (TABRIVO_BUILD picks the build folder, default build/)
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { scriptedRedmine } from "../../ui/e2e/scriptedRedmine.mjs";
import { binary, build, scriptRun, Session, startDriver, until } from "./driver.mjs";

const ATTACHED = 301;
const WHOLE_RUN_MS = 150_000;

let redmine = null;
let driver = null;
let app = null;

const run = scriptRun("issues webdriver", WHOLE_RUN_MS, { onCap: () => driver?.stop(), stopOnFailure: true });
const { step } = run;
const present = (css) => until(css, () => app.has(css), 30_000);

async function call(cmd, args) {
  const reply = await app.bridge({ cmd, args });
  if ("err" in reply) throw new Error(`${cmd}: ${reply.err}`);
  return reply.ok;
}

async function main() {
  if (!existsSync(binary)) throw new Error(`${binary} is missing: build it first`);
  redmine = await scriptedRedmine();
  driver = await startDriver();
  app = await new Session(driver).open();
  console.log(`issues webdriver: ${binary} on :${driver.display}`);

  await step("the store points at the server and the board shows the attachment issue's card", async () => {
    await call("save_config_velk", { data: { url: redmine.url, api_key: "window-key" } });
    await call("save_config_velk", { data: { language: "en" } });
    await call("save_columns_velk", { columns: [{ id: "col_doing", title: "Doing", status_id: 2 }] });
    await app.script("location.reload()");
    await present('[data-testid="board-search"]');
    await present(`[data-testid="card-${ATTACHED}"]`);
  });

  await step("a click on the card opens its dialog", async () => {
    await app.click(`[data-testid="card-${ATTACHED}"] [data-testid="card-subject"]`);
    await present('[data-testid="issue-detail-dialog"] [data-testid="detail-subject"]');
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
    writeFileSync(join(shots, "issues-webdriver.png"), Buffer.from(await app.get("/screenshot"), "base64"));
  });
}

run.finish(main, async () => {
  await app?.close();
  driver?.stop();
  await redmine?.close();
});
