#!/usr/bin/env node
// The first steps of a new user in the real window: a fresh store shows the prompt to configure a
// server; entering the sandbox Redmine's address and key in the settings dialog reloads the app,
// which then lists the seeded projects in its picker. Talks plain WebDriver HTTP to WebKitWebDriver.
//
//   node tests/webdriver/shell.webdriver.mjs   (TABRIVO_BUILD picks the build folder, default build/)
// Needs TABRIVO_REDMINE_URL and TABRIVO_REDMINE_ADMIN_KEY (the sandbox's env file); skipped without
// them unless TABRIVO_REQUIRE_SANDBOX=1.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const build = process.env.TABRIVO_BUILD ? resolve(process.env.TABRIVO_BUILD) : join(root, "build");
const binary = join(build, "tabrivo");
const redmineUrl = process.env.TABRIVO_REDMINE_URL;
const apiKey = process.env.TABRIVO_REDMINE_ADMIN_KEY;
const WHOLE_RUN_MS = 120_000;
const STEP_MS = 20_000;
const SEEDED = ["Demo", "Website", "Website API"];

if (!redmineUrl || !apiKey) {
  const required = process.env.TABRIVO_REQUIRE_SANDBOX === "1";
  console.log(`shell webdriver: ${required ? "FAIL" : "skipped"}: TABRIVO_REDMINE_URL / _ADMIN_KEY unset`);
  process.exit(required ? 1 : 0);
}

const children = [];
const scratch = mkdtempSync(join(tmpdir(), "tabrivo-shell-webdriver-"));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function cleanup() {
  for (const child of children.reverse()) child.kill("SIGTERM");
  rmSync(scratch, {
    recursive: true,
    force: true,
    maxRetries: 10,
    retryDelay: 200,
  });
}

const cap = setTimeout(() => {
  console.error(`shell webdriver: the run took longer than ${WHOLE_RUN_MS / 1000} s`);
  cleanup();
  process.exit(1);
}, WHOLE_RUN_MS);

function freePort() {
  return new Promise((res, rej) => {
    const server = createServer();
    server.on("error", rej);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => res(port));
    });
  });
}

function freeDisplay() {
  for (let n = 120; n < 220; n++) {
    if (!existsSync(`/tmp/.X11-unix/X${n}`) && !existsSync(`/tmp/.X${n}-lock`)) return n;
  }
  throw new Error("no free X display number");
}

async function until(what, fn, ms = STEP_MS) {
  const end = Date.now() + ms;
  let last;
  for (;;) {
    try {
      const value = await fn();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}${last ? ` (${last.message})` : ""}`);
    await sleep(150);
  }
}

let base = "";
let session = "";
async function wd(method, path, body, ms = STEP_MS) {
  const res = await fetch(base + path, {
    method,
    headers: body ? { "content-type": "application/json" } : {},
    body: body ? JSON.stringify(body) : undefined,
    signal: AbortSignal.timeout(ms),
  });
  const json = await res.json();
  if (!res.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value).slice(0, 300)}`);
  return json.value;
}
const at = (path) => `/session/${session}${path}`;
const script = (body, args = []) => wd("POST", at("/execute/sync"), { script: body, args });
const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";
const find = async (css) =>
  (await wd("POST", at("/element"), { using: "css selector", value: css }))[ELEMENT];
const click = async (css) => wd("POST", at(`/element/${await find(css)}/click`), {});
// Retried: right after a dialog opens its fields are still animating in and refuse input.
const type = (css, text) =>
  until(`typing into ${css}`, async () => {
    await wd("POST", at(`/element/${await find(css)}/value`), { text });
    return true;
  });
const textOf = (css) =>
  script("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", [css]);
const visible = (css) => until(css, () => script("return !!document.querySelector(arguments[0]);", [css]));

let failures = 0;
async function step(name, fn) {
  const t0 = Date.now();
  try {
    await fn();
    console.log(`  ok   ${name} (${Date.now() - t0} ms)`);
  } catch (error) {
    failures++;
    console.log(`  FAIL ${name}: ${error instanceof Error ? error.message : error}`);
    throw error;
  }
}

async function main() {
  if (!existsSync(binary)) throw new Error(`${binary} is missing: build it first`);
  const env = {
    ...process.env,
    XDG_DATA_HOME: join(scratch, "data"),
    XDG_CONFIG_HOME: join(scratch, "config"),
    XDG_CACHE_HOME: join(scratch, "cache"),
    GSETTINGS_BACKEND: "memory",
    NO_AT_BRIDGE: "1",
  };
  for (const dir of [env.XDG_DATA_HOME, env.XDG_CONFIG_HOME, env.XDG_CACHE_HOME])
    mkdirSync(dir, { recursive: true });

  const display = freeDisplay();
  children.push(
    spawn("Xvfb", [`:${display}`, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"], { stdio: "ignore" }),
  );
  await until("Xvfb", () => existsSync(`/tmp/.X11-unix/X${display}`));
  env.DISPLAY = `:${display}`;

  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=local"], {
    env,
    stdio: "ignore",
  });
  children.push(driver);
  base = `http://127.0.0.1:${port}`;
  await until("WebKitWebDriver", async () => (await wd("GET", "/status", undefined, 2000)).ready);

  const created = await wd(
    "POST",
    "/session",
    {
      capabilities: {
        alwaysMatch: {
          browserName: "Tabrivo",
          "webkitgtk:browserOptions": { binary, args: ["--automation"] },
        },
      },
    },
    30_000,
  );
  session = created.sessionId;
  console.log(`shell webdriver: ${binary} on :${display}`);

  await step("a fresh store shows the prompt to configure a server", async () => {
    await visible('[data-testid="configure-prompt"]');
    const prompt = await textOf('[data-testid="configure-prompt"]');
    if (!prompt.includes("Configuración Requerida"))
      throw new Error(`prompt reads ${JSON.stringify(prompt)}`);
    await until("the logo to load", () =>
      script(
        "const img = document.querySelector('img[alt=\"Logo\"]'); return img && img.complete && img.naturalWidth > 0;",
      ),
    );
  });

  await step("saving the sandbox address and key in the settings reloads with the server", async () => {
    await click('[data-testid="configure-prompt"] button');
    await visible('[data-testid="settings-dialog"]');
    await type("#settings-url", redmineUrl);
    await type("#settings-api-key", apiKey);
    await click('[data-testid="save-server"]');
    // The reload comes 500 ms after the confirmation; the tabs only exist with a server.
    await until("the tabs after the reload", () =>
      script(
        "return !document.querySelector('[data-testid=\"settings-dialog\"]') && !!document.querySelector('[role=\"tablist\"]');",
      ),
    );
  });

  await step("the picker selects and lists the seeded projects", async () => {
    await until("a selected project", async () =>
      SEEDED.includes((await textOf('[data-testid="selected-project"]'))?.trim()),
    );
    await click('[data-testid="project-picker"]');
    const names = await until("the project menu", async () => {
      const list = await script(
        'return [...document.querySelectorAll(\'[role="menu"] [role="menuitem"]\')].map((e) => e.textContent.trim());',
      );
      return list.length >= SEEDED.length ? list : null;
    });
    for (const name of SEEDED)
      if (!names.includes(name)) throw new Error(`menu lists ${JSON.stringify(names)}`);
    // A picture of the real window for a look: the picker open over the board.
    const shots = join(build, "test-results");
    mkdirSync(shots, { recursive: true });
    writeFileSync(
      join(shots, "shell-webdriver.png"),
      Buffer.from(await wd("GET", at("/screenshot")), "base64"),
    );
  });
}

main()
  .catch((error) => {
    if (failures === 0) {
      failures++;
      console.error(`shell webdriver: ${error instanceof Error ? error.message : error}`);
    }
  })
  .finally(async () => {
    if (session) await wd("DELETE", at("")).catch(() => {});
    clearTimeout(cap);
    cleanup();
    console.log(
      failures === 0 ? "shell webdriver: all checks passed" : `shell webdriver: ${failures} failed`,
    );
    process.exit(failures === 0 ? 0 : 1);
  });
