// The page in Chromium reaches the native command layer through the shim: own commands,
// the permission check and the save dialog's admission of the chosen file.
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { expect, startApp, test } from "./harness.mjs";

const call = (page, request) =>
  page.evaluate((text) => window.webkit.messageHandlers.tabrivo.postMessage(text), JSON.stringify(request));

test("the page is served from the embedded set and speaks the bridge", async () => {
  const app = await startApp();
  const { page } = app;
  expect.equal(await page.title(), "Tabrivo", "title");
  const icon = await page.request.get(app.baseURL + "/icon.png");
  expect.equal([icon.status(), icon.headers()["content-type"]], [200, "image/png"], "icon");
  expect.equal((await page.request.get(app.baseURL + "/nothing.js")).status(), 404, "missing file");
  expect.equal(
    JSON.parse(await call(page, { cmd: "get_config_velkk", args: {} })),
    { err: "Command get_config_velkk not found" },
    "misspelt command",
  );
  expect.equal(
    JSON.parse(await call(page, { cmd: "plugin:window|set_title", args: { value: "x" } })),
    { err: "Command plugin:window|set_title not allowed by ACL" },
    "refused host command",
  );
  const settings = await app.invoke("get_config_velk");
  expect.ok(settings && typeof settings.language === "string", "settings have a language");
  await app.close();
});

test("a file chosen in the save dialog is written; its neighbour is refused", async () => {
  const root = mkdtempSync(join(tmpdir(), "tabrivo-e2e-host-"));
  // A sub-folder of Documents lies outside the file-system scope until the dialog picks a file there.
  const chosen = join(root, "Documents", "exports", "semana 1 año.csv");
  const app = await startApp({ saveDialogAnswer: chosen, xdgRoot: root });
  mkdirSync(dirname(chosen), { recursive: true });
  const write = (path, text) =>
    call(app.page, {
      cmd: "plugin:fs|write_file",
      bytes: Buffer.from(text).toString("base64"),
      headers: { path: encodeURIComponent(path), options: "{}" },
    }).then(JSON.parse);
  try {
    expect.equal(await write(chosen, "no"), { err: `forbidden path: ${chosen}` }, "before the dialog");
    const answer = await app.invoke("plugin:dialog|save", { options: { defaultPath: "semana 1 año.csv" } });
    expect.equal(answer, chosen, "dialog answer");
    expect.equal(await write(chosen, "a;b\n"), { ok: null }, "after the dialog");
    expect.equal(readFileSync(chosen, "utf8"), "a;b\n", "content");
    const other = join(dirname(chosen), "other.csv");
    expect.equal(await write(other, "no"), { err: `forbidden path: ${other}` }, "another file there");
    expect.equal(await write(join(app.documents, "direct.csv"), "ok"), { ok: null }, "directly in Documents");
  } finally {
    await app.close();
    rmSync(root, { recursive: true, force: true });
  }
});
