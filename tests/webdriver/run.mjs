#!/usr/bin/env node
// Drives the real `tabrivo` window under Xvfb through WebKitWebDriver (plain WebDriver
// HTTP, no client library): window size and title, the embedded start page, the command
// bridge, the host-command permissions and file-system scope, and web storage surviving
// a restart. Then it runs every other `tests/webdriver/*.webdriver.mjs` script (each a
// program of its own that exits non-zero on failure; tests/webdriver/driver.mjs holds the
// shared plumbing). Every step has its own time-out; the whole run is capped too.
//
//   node tests/webdriver/run.mjs        (TABRIVO_BUILD picks the build folder, default build/)
import { spawn } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { binary, scriptRun, Session, sleep, startDriver, until } from "./driver.mjs";

const WHOLE_RUN_MS = 180_000;
const SCRIPT_MS = 240_000;
const here = dirname(fileURLToPath(import.meta.url));
let driver = null;
// The cap covers this file's own checks; the other scripts run under time-outs of their own.
const run = scriptRun("webdriver", WHOLE_RUN_MS, { onCap: () => driver?.stop() });
const check = run.step;

function expectEqual(actual, expected, what) {
  const a = JSON.stringify(actual);
  const b = JSON.stringify(expected);
  if (a !== b) throw new Error(`${what}: expected ${b}, got ${a}`);
}

// A default handler for https and mailto addresses that only notes what it was given,
// so the opener's real GIO path can be observed without a browser.
function installDefaultHandler(driver) {
  const { XDG_DATA_HOME, XDG_CONFIG_HOME } = driver.env;
  const log = join(driver.scratch, "opened.txt");
  const script = join(driver.scratch, "note-url.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(script, 0o755);
  mkdirSync(join(XDG_DATA_HOME, "applications"), { recursive: true });
  writeFileSync(
    join(XDG_DATA_HOME, "applications", "tabrivo-note-url.desktop"),
    `[Desktop Entry]\nType=Application\nName=Note URL\nExec=${script} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/mailto;\nNoDisplay=true\n`,
  );
  writeFileSync(
    join(XDG_CONFIG_HOME, "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/https=tabrivo-note-url.desktop\nx-scheme-handler/mailto=tabrivo-note-url.desktop\n",
  );
  return () => (existsSync(log) ? readFileSync(log, "utf8").split("\n").filter(Boolean) : []);
}

async function main() {
  if (!existsSync(binary)) throw new Error(`${binary} is missing: build it first`);
  driver = await startDriver();
  const { documents } = driver;
  mkdirSync(join(documents, "sub"), { recursive: true });
  const opened = installDefaultHandler(driver);
  console.log(`webdriver: ${binary} on :${driver.display}`);
  const app = await new Session(driver).open();

  await check('the window is titled "Tabrivo" and 1400 × 900', async () => {
    expectEqual(await app.get("/title"), "Tabrivo", "page title");
    const rect = await app.get("/window/rect");
    expectEqual([rect.width, rect.height], [1400, 900], "window size");
    expectEqual(await app.script("return [window.innerWidth, window.innerHeight]"), [1400, 900], "view size");
  });

  await check("the start page comes from the embedded set", async () => {
    expectEqual(await app.get("/url"), "tabrivo://localhost/index.html", "URL");
    const probe = await app.asyncScript(`const done = arguments[arguments.length - 1];
      (async () => {
        const get = async (p) => { const r = await fetch(p); return [r.status, r.headers.get("content-type")]; };
        const script = document.querySelector('script[type="module"]');
        return {
          secure: window.isSecureContext,
          root: !!document.getElementById("root"),
          script: script ? new URL(script.src).pathname : null,
          index: await get("/index.html"),
          icon: await get("/icon.png"),
          missing: await get("/no-such-file.js"),
        };
      })().then(done, (e) => done(String(e)));`);
    expectEqual(probe.secure, true, "secure context");
    expectEqual(probe.root, true, "root element");
    if (!/^\/assets\/index-[\w-]+\.js$/.test(probe.script ?? "")) throw new Error(`script ${probe.script}`);
    expectEqual(probe.index, [200, "text/html; charset=utf-8"], "index.html");
    expectEqual(probe.icon, [200, "image/png"], "icon.png");
    expectEqual(probe.missing[0], 404, "a path that is no key");
    const moduleType = await app.asyncScript(
      `const done = arguments[arguments.length - 1];
      fetch(arguments[0]).then((r) => done(r.headers.get("content-type")), (e) => done(String(e)));`,
      [probe.script],
    );
    expectEqual(moduleType, "text/javascript; charset=utf-8", "script type");
  });

  await check("the page runs under the content policy, and again after a reload", async () => {
    const inlineRuns = () =>
      app.script(`const s = document.createElement("script");
        s.textContent = "window.inlineRan = true";
        document.head.append(s);
        return window.inlineRan === true;`);
    expectEqual(await inlineRuns(), false, "inline script at start");
    await app.script("window.beforeReload = true; location.reload()");
    await until("the reloaded page", async () =>
      app.script(
        'return !window.beforeReload && document.readyState === "complete" && !!document.getElementById("root")',
      ),
    );
    expectEqual(await app.get("/url"), "tabrivo://localhost/index.html", "URL after the reload");
    expectEqual(await inlineRuns(), false, "inline script after the reload");
  });

  await check("an own command replies through the bridge", async () => {
    const reply = await app.bridge({ cmd: "get_config_velk", args: {} });
    if (!reply.ok || typeof reply.ok !== "object" || !("language" in reply.ok)) {
      throw new Error(`get_config_velk: ${JSON.stringify(reply)}`);
    }
  });

  await check('a misspelt command gets "Command … not found"', async () => {
    expectEqual(
      await app.bridge({ cmd: "get_config_velkk", args: {} }),
      { err: "Command get_config_velkk not found" },
      "reply",
    );
  });

  await check('"plugin:window|set_title" is refused by the ACL', async () => {
    expectEqual(
      await app.bridge({
        cmd: "plugin:window|set_title",
        args: { value: "x" },
      }),
      { err: "Command plugin:window|set_title not allowed by ACL" },
      "reply",
    );
    expectEqual(await app.get("/title"), "Tabrivo", "title after");
  });

  await check('"plugin:fs|write_file" writes into Documents and refuses a sub-folder', async () => {
    const write = (path, text) =>
      app.bridge({
        cmd: "plugin:fs|write_file",
        bytes: Buffer.from(text).toString("base64"),
        headers: { path: encodeURIComponent(path), options: "{}" },
      });
    const inside = join(documents, "semana 12 año.csv");
    expectEqual(await write(inside, "a;b\n1;2\n"), { ok: null }, "write in Documents");
    expectEqual(readFileSync(inside, "utf8"), "a;b\n1;2\n", "file content");
    expectEqual(await write(inside, "x"), { ok: null }, "rewrite");
    expectEqual(readFileSync(inside, "utf8"), "x", "replaced content");
    const deeper = join(documents, "sub", "report.csv");
    expectEqual(await write(deeper, "no"), { err: `forbidden path: ${deeper}` }, "write in a sub-folder");
    if (existsSync(deeper)) throw new Error("the refused file was created");
  });

  await check("the opener refuses a file: address and links cannot leave the app", async () => {
    expectEqual(
      await app.bridge({
        cmd: "plugin:opener|open_url",
        args: { url: "file:///etc/passwd" },
      }),
      { err: "Not allowed to open url file:///etc/passwd" },
      "file: URL",
    );
    await app.script('location.href = "http://127.0.0.1:9/elsewhere"');
    await sleep(500);
    expectEqual(await app.get("/url"), "tabrivo://localhost/index.html", "URL after");
  });

  await check("links that open a new window go to the default handler; others go nowhere", async () => {
    await app.script(`
      for (const [id, href, target] of [
        ["blank", "https://example.org/issues/7", "_blank"],
        ["plain", "https://example.org/plain", ""],
        ["mail", "mailto:ana@example.org", "_blank"],
        ["ftp", "ftp://example.org/x", "_blank"],
        ["cancelled", "https://example.org/cancelled", "_blank"],
      ]) {
        const a = document.createElement("a");
        a.id = id; a.href = href; a.target = target; a.textContent = id;
        a.style.cssText = "position:fixed;left:10px;z-index:99999;display:block;top:" + (20 + 30 * document.querySelectorAll("a[id]").length) + "px";
        document.body.appendChild(a);
      }
      document.getElementById("cancelled").addEventListener("click", (e) => e.preventDefault());`);
    for (const id of ["blank", "plain", "mail", "ftp", "cancelled"]) await app.click(`#${id}`);
    // Ctrl held makes any http(s) link leave the view.
    await app.script(`document.getElementById("plain").dispatchEvent(
      new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ctrlKey: true }));`);
    await until("the handler to run", () => opened().length >= 3, 10_000).catch(() => {});
    await sleep(300);
    expectEqual(
      opened().sort(),
      ["https://example.org/issues/7", "https://example.org/plain", "mailto:ana@example.org"],
      "opened",
    );
    expectEqual(await app.get("/url"), "tabrivo://localhost/index.html", "URL after");
  });

  await check("web storage survives a restart", async () => {
    await app.script('localStorage.setItem("tabrivo_probe", "kept")');
    await app.close();
    await until("the app to quit", async () => (await driver.wd("GET", "/status")).ready);
    await app.open();
    expectEqual(await app.script('return localStorage.getItem("tabrivo_probe")'), "kept", "stored value");
  });

  await app.close();
  if (run.failures > 0 && driver.log.text)
    console.log(`--- WebKitWebDriver said:\n${driver.log.text.slice(-4000)}`);
}

// The other helpers' scripts, one after another, each under its own time-out.
async function runScripts() {
  const scripts = readdirSync(here)
    .filter((f) => f.endsWith(".webdriver.mjs"))
    .sort();
  for (const file of scripts) {
    console.log(`webdriver: ${file}`);
    const code = await new Promise((done) => {
      const child = spawn(process.execPath, [join(here, file)], { stdio: "inherit" });
      const timer = setTimeout(() => {
        console.log(`  FAIL ${file}: timed out after ${SCRIPT_MS / 1000} s`);
        child.kill("SIGKILL");
      }, SCRIPT_MS);
      child.on("exit", (c, signal) => {
        clearTimeout(timer);
        done(signal ? 1 : c);
      });
    });
    if (code !== 0) {
      run.fail();
      console.log(`  FAIL ${file} (exit ${code})`);
    }
  }
}

run.finish(
  async () => {
    try {
      await main();
    } finally {
      run.endCap();
      driver?.stop();
      driver = null;
    }
  },
  async () => {
    // The other scripts run also when this file's own checks ended in an error.
    await runScripts();
  },
);
