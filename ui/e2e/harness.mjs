// End-to-end harness: the real front-end in Debian's Chromium, talking to the native
// command layer through the loopback test server (`tabrivo_test_server`).
//
// Writing a test (a file `ui/e2e/NAME.e2e.mjs`, run by `node ui/e2e/run.mjs [filter]`):
//
//   import { test, startApp, expect } from "./harness.mjs";
//
//   test("the board loads", async () => {
//     const app = await startApp({ saveDialogAnswer: "/tmp/x.csv" });  // closed by the runner too
//     await app.page.getByText("Tabrivo").waitFor();
//     expect.equal(await app.invoke("get_config_velk").then((s) => s.language), "es");
//     await app.close();
//   }, { timeout: 60_000 });
//
// A file may instead `export default async function () {...}`: it then counts as one test.
//
// startApp(options) → Promise<App>
//   options.saveDialogAnswer  path the save dialog "chooses" (omitted: the dialog is cancelled)
//   options.xdgRoot           folder for the fresh XDG_DATA/CONFIG/CACHE homes (default: a new temp folder,
//                             removed on close); a Documents, Downloads and Desktop folder live inside it
//   options.env               extra environment for the server (e.g. TABRIVO_REDMINE_URL is passed on anyway)
//   options.viewport          default { width: 1400, height: 900 }
//   options.goto              page path to open first (default "/index.html"; false: stay on about:blank)
// App = { page, context, baseURL, server, xdg, documents, openedUrls, invoke(cmd, args), close() }
//   page, context   Playwright Page and BrowserContext (the shim is already injected)
//   baseURL         "http://127.0.0.1:PORT"
//   server          the ChildProcess of tabrivo_test_server
//   xdg             { root, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, dataDir }  (dataDir: the app's folder)
//   documents       the user's Documents folder of this run (inside the file-system scope)
//   openedUrls      URLs the host's opener was asked to open (plugin:opener|open_url)
//   invoke          a bridge call from Node: resolves with the reply value, rejects with an Error whose
//                   message is the bare error text
//
// For tests against the sandbox Redmine (its env file sourced):
//   sandbox                  { url, adminKey, userKey } from TABRIVO_REDMINE_URL / _ADMIN_KEY / _USER_KEY
//   sandboxTest(name, fn, { needs, reset, timeout })
//                            a test skipped without the sandbox (failed instead with TABRIVO_REQUIRE_SANDBOX=1);
//                            needs: extra variables it needs (e.g. ["TABRIVO_REDMINE_USER_KEY"]);
//                            reset: "before" resets the sandbox first, "around" before and after
//   resetSandbox()           `scripts/redmine-sandbox reset`
//   startConnectedApp({ settings, prepare, ...startAppOptions }) → Promise<App>
//                            startApp, then the store pointed at the sandbox (admin key, plus `settings`),
//                            `await prepare(app)` if given, and the page reloaded
//   until(what, fn, ms)      polls `fn` every 100 ms until it returns a truthy value (default 10 s)
//   launchChromium(profile, options)
//                            Debian's Chromium in a persistent context (the options of startApp's own)
// The build folder comes from TABRIVO_BUILD (default: <repo>/build); TABRIVO_E2E_HEADED=1 shows the browser.
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, "../..");
export const buildDir = process.env.TABRIVO_BUILD
  ? resolve(process.env.TABRIVO_BUILD)
  : join(repoRoot, "build");
export const serverBinary = join(buildDir, "tests", "tabrivo_test_server");
export const shimPath = join(here, "shim.js");

const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
];
const START_TIMEOUT_MS = 15_000;

/** Debian's Chromium with `profile` as its user data folder; headless unless TABRIVO_E2E_HEADED=1. */
export function launchChromium(profile, options = {}) {
  return chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: process.env.TABRIVO_E2E_HEADED !== "1",
    args: CHROMIUM_ARGS,
    timeout: START_TIMEOUT_MS,
    ...options,
  });
}

// --- the test registry that run.mjs reads ---
const registry = [];
/** Registers a test: `fn` is an async function; `options.timeout` in ms (default 60 s). */
export function test(name, fn, options = {}) {
  registry.push({ name, fn, timeout: options.timeout ?? 60_000 });
}
/** The tests registered so far (run.mjs takes them after importing each file). */
export function takeRegisteredTests() {
  return registry.splice(0, registry.length);
}

// Apps still open, so the runner can screenshot and close them after a failure.
export const openApps = new Set();

// Servers never outlive the test process, however it ends.
const liveServers = new Set();
process.on("exit", () => {
  for (const s of liveServers) s.kill("SIGKILL");
});
process.once("SIGTERM", () => process.exit(143));

/** Small assertions with readable failures. */
export const expect = {
  equal(actual, expected, what = "value") {
    const a = JSON.stringify(actual);
    const b = JSON.stringify(expected);
    if (a !== b) throw new Error(`${what}: expected ${b}, got ${a}`);
  },
  ok(value, what = "condition") {
    if (!value) throw new Error(`${what} does not hold`);
  },
  async rejects(promise, text, what = "call") {
    try {
      await promise;
    } catch (e) {
      const got = e instanceof Error ? e.message : String(e);
      if (text !== undefined && got !== text)
        throw new Error(`${what}: expected rejection "${text}", got "${got}"`);
      return got;
    }
    throw new Error(`${what}: expected a rejection`);
  },
};

function freshXdg(root) {
  const xdg = {
    root,
    XDG_DATA_HOME: join(root, "data"),
    XDG_CONFIG_HOME: join(root, "config"),
    XDG_CACHE_HOME: join(root, "cache"),
  };
  xdg.dataDir = join(xdg.XDG_DATA_HOME, "com.Pellowen.tabrivo");
  const documents = join(root, "Documents");
  for (const d of [xdg.XDG_DATA_HOME, xdg.XDG_CONFIG_HOME, xdg.XDG_CACHE_HOME, documents]) {
    mkdirSync(d, { recursive: true });
  }
  writeFileSync(
    join(xdg.XDG_CONFIG_HOME, "user-dirs.dirs"),
    [
      `XDG_DOCUMENTS_DIR="${documents}"`,
      `XDG_DOWNLOAD_DIR="${join(root, "Downloads")}"`,
      `XDG_DESKTOP_DIR="${join(root, "Desktop")}"`,
      "",
    ].join("\n"),
  );
  return { xdg, documents };
}

function startServer(args, env) {
  return new Promise((resolvePort, reject) => {
    const server = spawn(serverBinary, args, { env, stdio: ["ignore", "pipe", "pipe"] });
    liveServers.add(server);
    server.once("exit", () => liveServers.delete(server));
    const openedUrls = [];
    let stderr = "";
    const timer = setTimeout(() => {
      server.kill("SIGKILL");
      reject(new Error(`tabrivo_test_server did not start within ${START_TIMEOUT_MS} ms\n${stderr}`));
    }, START_TIMEOUT_MS);
    createInterface({ input: server.stderr }).on("line", (line) => {
      stderr += line + "\n";
      if (line.startsWith("open_url: ")) openedUrls.push(line.slice("open_url: ".length));
    });
    const lines = createInterface({ input: server.stdout });
    lines.once("line", (first) => {
      clearTimeout(timer);
      const port = Number(first.trim());
      if (!Number.isInteger(port) || port <= 0) reject(new Error(`tabrivo_test_server said "${first}"`));
      else resolvePort({ server, port, openedUrls });
    });
    lines.on("line", () => {}); // keep draining the log
    server.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`tabrivo_test_server exited with ${code}\n${stderr}`));
    });
  });
}

function stop(child) {
  return new Promise((done) => {
    if (child.exitCode !== null || child.signalCode !== null) return done();
    const kill = setTimeout(() => child.kill("SIGKILL"), 5000);
    child.once("exit", () => {
      clearTimeout(kill);
      done();
    });
    child.kill("SIGTERM");
  });
}

/** Starts the test server with fresh XDG folders and a Chromium page on it. */
export async function startApp(options = {}) {
  if (!existsSync(serverBinary)) throw new Error(`${serverBinary} is missing: build the native side first`);
  const ownRoot = !options.xdgRoot;
  const root = options.xdgRoot ? resolve(options.xdgRoot) : mkdtempSync(join(tmpdir(), "tabrivo-e2e-"));
  const { xdg, documents } = freshXdg(root);
  const env = {
    ...process.env,
    ...options.env,
    XDG_DATA_HOME: xdg.XDG_DATA_HOME,
    XDG_CONFIG_HOME: xdg.XDG_CONFIG_HOME,
    XDG_CACHE_HOME: xdg.XDG_CACHE_HOME,
    GSETTINGS_BACKEND: "memory",
    NO_AT_BRIDGE: "1",
  };
  const args = ["--port", "0"];
  if (options.saveDialogAnswer) args.push("--save-dialog-answer", options.saveDialogAnswer);
  const { server, port, openedUrls } = await startServer(args, env);
  const baseURL = `http://127.0.0.1:${port}`;

  const profile = mkdtempSync(join(tmpdir(), "tabrivo-chromium-"));
  let context;
  try {
    context = await launchChromium(profile, {
      env: { ...process.env, XDG_CONFIG_HOME: xdg.XDG_CONFIG_HOME, XDG_CACHE_HOME: xdg.XDG_CACHE_HOME },
      viewport: options.viewport ?? { width: 1400, height: 900 },
      baseURL,
    });
  } catch (e) {
    await stop(server);
    throw e;
  }
  await context.addInitScript({ path: shimPath });
  const page = context.pages()[0] ?? (await context.newPage());
  if (options.goto !== false) await page.goto(baseURL + (options.goto ?? "/index.html"));

  async function invoke(cmd, args = {}) {
    const res = await fetch(`${baseURL}/invoke`, {
      method: "POST",
      body: JSON.stringify({ cmd, args }),
      signal: AbortSignal.timeout(30_000),
    });
    const reply = await res.json();
    if ("err" in reply) throw new Error(reply.err);
    return reply.ok;
  }

  let closed = false;
  const app = {
    page,
    context,
    baseURL,
    server,
    xdg,
    documents,
    openedUrls,
    invoke,
    async close() {
      if (closed) return;
      closed = true;
      openApps.delete(app);
      await context.close().catch(() => {});
      await stop(server);
      rmSync(profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
      if (ownRoot) rmSync(root, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
    },
  };
  openApps.add(app);
  return app;
}

// --- the sandbox Redmine ---
export const sandbox = {
  url: process.env.TABRIVO_REDMINE_URL,
  adminKey: process.env.TABRIVO_REDMINE_ADMIN_KEY,
  userKey: process.env.TABRIVO_REDMINE_USER_KEY,
};

/**
 * A REST call to the sandbox as its admin: resolves with the reply's JSON (null for an empty body,
 * or for a 404 with `allow404`), throws on any other failure.
 */
export async function rest(path, { allow404, headers, ...init } = {}) {
  const res = await fetch(sandbox.url + path, {
    ...init,
    headers: { "X-Redmine-API-Key": sandbox.adminKey, "Content-Type": "application/json", ...headers },
    signal: AbortSignal.timeout(15_000),
  });
  if (res.status === 404 && allow404) return null;
  if (!res.ok) throw new Error(`${init.method ?? "GET"} ${path}: ${res.status}`);
  const text = await res.text();
  return text ? JSON.parse(text) : null;
}

const pad2 = (n) => String(n).padStart(2, "0");
/** A local calendar day as "yyyy-MM-dd". */
export const isoDay = (d) => `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;

export function resetSandbox() {
  execFileSync(join(repoRoot, "scripts", "redmine-sandbox"), ["reset"], { stdio: "ignore" });
}

/** A test that needs the sandbox Redmine; see the top of this file. */
export function sandboxTest(name, fn, { needs = [], reset, timeout } = {}) {
  const required = ["TABRIVO_REDMINE_URL", "TABRIVO_REDMINE_ADMIN_KEY", ...needs];
  test(
    name,
    async () => {
      const missing = required.filter((v) => !process.env[v]);
      if (missing.length) {
        if (process.env.TABRIVO_REQUIRE_SANDBOX === "1") throw new Error(`${missing.join(", ")} unset`);
        console.log(`       skipped: no sandbox Redmine (${name})`);
        return;
      }
      if (reset) resetSandbox();
      try {
        await fn();
      } finally {
        if (reset === "around") resetSandbox();
      }
    },
    timeout === undefined ? {} : { timeout },
  );
}

/** An app whose store already points at the sandbox, as after a first configuration. */
export async function startConnectedApp({ settings = {}, prepare, ...options } = {}) {
  const app = await startApp(options);
  await app.invoke("save_config_velk", {
    data: { url: sandbox.url, api_key: sandbox.adminKey, ...settings },
  });
  if (prepare) await prepare(app);
  await app.page.reload();
  return app;
}

export async function until(what, fn, ms = 10_000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await fn();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}
