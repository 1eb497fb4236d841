// The plumbing for driving the real `tabrivo` binary: fresh XDG folders, Xvfb on a free
// display, WebKitWebDriver on a free port, and WebDriver sessions over plain HTTP.
// Used by tests/webdriver/*.mjs and bench/startup.mjs.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const build = process.env.TABRIVO_BUILD ? resolve(process.env.TABRIVO_BUILD) : join(root, "build");
export const binary = join(build, "tabrivo");
export const STEP_MS = 20_000;

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Polls `fn` until it returns a truthy value (thrown errors count as "not yet"). */
export async function until(what, fn, ms = STEP_MS) {
  const end = Date.now() + ms;
  let last;
  for (;;) {
    try {
      const v = await fn();
      if (v) return v;
    } catch (e) {
      last = e;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}${last ? ` (${last.message})` : ""}`);
    await sleep(50);
  }
}

function freePort() {
  return new Promise((res, rej) => {
    const s = createServer();
    s.unref();
    s.on("error", rej);
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => res(port));
    });
  });
}

function freeDisplay() {
  for (let n = 90; n < 250; n++) {
    if (!existsSync(`/tmp/.X11-unix/X${n}`) && !existsSync(`/tmp/.X${n}-lock`)) return n;
  }
  throw new Error("no free X display number");
}

/**
 * Starts Xvfb and WebKitWebDriver with fresh XDG folders (a Documents folder of their own
 * inside). Returns { env, scratch, documents, driverPid, base, wd, log, stop }.
 */
export async function startDriver() {
  const scratch = mkdtempSync(join(tmpdir(), "tabrivo-webdriver-"));
  const children = [];
  const xdg = {
    XDG_DATA_HOME: join(scratch, "data"),
    XDG_CONFIG_HOME: join(scratch, "config"),
    XDG_CACHE_HOME: join(scratch, "cache"),
  };
  const documents = join(scratch, "Documents");
  for (const d of [...Object.values(xdg), documents]) mkdirSync(d, { recursive: true });
  writeFileSync(
    join(xdg.XDG_CONFIG_HOME, "user-dirs.dirs"),
    `XDG_DOCUMENTS_DIR="${documents}"\nXDG_DOWNLOAD_DIR="${join(scratch, "Downloads")}"\nXDG_DESKTOP_DIR="${join(scratch, "Desktop")}"\n`,
  );
  const env = {
    ...process.env,
    ...xdg,
    GSETTINGS_BACKEND: "memory",
    NO_AT_BRIDGE: "1",
  };

  const stop = () => {
    for (const c of children.reverse()) {
      try {
        c.kill("SIGTERM");
      } catch {
        /* already gone */
      }
    }
    try {
      // The web processes may still be writing their caches for a moment.
      rmSync(scratch, {
        recursive: true,
        force: true,
        maxRetries: 10,
        retryDelay: 200,
      });
    } catch {
      /* left in the temporary folder */
    }
  };

  try {
    const display = freeDisplay();
    const xvfb = spawn("Xvfb", [`:${display}`, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"], {
      stdio: "ignore",
    });
    children.push(xvfb);
    await until("Xvfb", () => existsSync(`/tmp/.X11-unix/X${display}`));
    env.DISPLAY = `:${display}`;

    const port = await freePort();
    const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=local"], {
      env,
      stdio: ["ignore", "pipe", "pipe"],
    });
    children.push(driver);
    const log = { text: "" };
    driver.stdout.on("data", (d) => (log.text += d));
    driver.stderr.on("data", (d) => (log.text += d));
    const base = `http://127.0.0.1:${port}`;

    async function wd(method, path, body, ms = STEP_MS) {
      const res = await fetch(base + path, {
        method,
        headers: body ? { "content-type": "application/json" } : {},
        body: body ? JSON.stringify(body) : undefined,
        signal: AbortSignal.timeout(ms),
      });
      const json = await res.json();
      if (!res.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
      return json.value;
    }
    await until("WebKitWebDriver", async () => (await wd("GET", "/status", undefined, 2000)).ready);
    return {
      env,
      scratch,
      documents,
      display,
      driverPid: driver.pid,
      base,
      wd,
      log,
      stop,
    };
  } catch (e) {
    stop();
    throw e;
  }
}

/**
 * The sandbox's address and admin key for a script that needs them; without them the script ends
 * here, skipped, or failed when TABRIVO_REQUIRE_SANDBOX=1.
 */
export function sandboxOrSkip(name) {
  const url = process.env.TABRIVO_REDMINE_URL;
  const key = process.env.TABRIVO_REDMINE_ADMIN_KEY;
  if (url && key) return { url, key };
  const required = process.env.TABRIVO_REQUIRE_SANDBOX === "1";
  console.log(`${name}: ${required ? "FAIL" : "skipped"}: TABRIVO_REDMINE_URL / _ADMIN_KEY unset`);
  process.exit(required ? 1 : 0);
}

const message = (error) => (error instanceof Error ? error.message : error);

/**
 * The frame of one real-window script: the whole run is capped (`onCap` stops what it started
 * before the exit; `endCap()` ends the cap early, for work under time-outs of its own), `step` reports
 * a check and counts its failure (and, with `stopOnFailure`, ends `main` there), and `finish` counts an
 * error `main` ends with unless a step has counted it, runs `cleanup`, prints the summary and exits
 * with its code.
 */
export function scriptRun(name, wholeRunMs, { onCap = () => {}, stopOnFailure = false } = {}) {
  let failures = 0;
  const counted = new WeakSet();
  const cap = setTimeout(() => {
    console.error(`${name}: the run took longer than ${wholeRunMs / 1000} s`);
    onCap();
    process.exit(1);
  }, wholeRunMs);
  return {
    get failures() {
      return failures;
    },
    fail() {
      failures++;
    },
    endCap() {
      clearTimeout(cap);
    },
    async step(what, fn) {
      const t0 = Date.now();
      try {
        await fn();
        console.log(`  ok   ${what} (${Date.now() - t0} ms)`);
      } catch (error) {
        failures++;
        console.log(`  FAIL ${what}: ${message(error)}`);
        if (stopOnFailure) {
          if (error instanceof Object) counted.add(error);
          throw error;
        }
      }
    },
    finish(main, cleanup = async () => {}) {
      main()
        .catch((error) => {
          if (error instanceof Object && counted.has(error)) return;
          failures++;
          console.error(`${name}: ${message(error)}`);
        })
        .finally(async () => {
          await cleanup(failures);
          clearTimeout(cap);
          console.log(failures === 0 ? `${name}: all checks passed` : `${name}: ${failures} failed`);
          process.exit(failures === 0 ? 0 : 1);
        });
    },
  };
}

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

/** One WebDriver session, i.e. one run of the binary with `--automation`. */
export class Session {
  constructor(driver) {
    this.driver = driver;
    this.id = "";
  }
  async open() {
    const value = await this.driver.wd(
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
      30_000, // a binary that ignores --automation would leave this unanswered
    );
    this.id = value.sessionId;
    await until(
      "the start page",
      async () => (await this.script("return document.readyState")) === "complete",
    );
    return this;
  }
  async close() {
    if (!this.id) return;
    const id = this.id;
    this.id = "";
    await this.driver.wd("DELETE", `/session/${id}`).catch(() => {});
  }
  get(path) {
    return this.driver.wd("GET", `/session/${this.id}${path}`);
  }
  script(body, args = []) {
    return this.driver.wd("POST", `/session/${this.id}/execute/sync`, {
      script: body,
      args,
    });
  }
  asyncScript(body, args = []) {
    return this.driver.wd("POST", `/session/${this.id}/execute/async`, {
      script: body,
      args,
    });
  }
  /** Whether an element matches `css`. */
  has(css) {
    return this.script("return !!document.querySelector(arguments[0]);", [css]);
  }
  /** The text of the first element matching `css`, or null. */
  textOf(css) {
    return this.script("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", [
      css,
    ]);
  }
  /** The WebDriver id of the first element matching `css`. */
  async element(css) {
    const found = await this.driver.wd("POST", `/session/${this.id}/element`, {
      using: "css selector",
      value: css,
    });
    return found[ELEMENT];
  }
  async click(css) {
    return this.driver.wd("POST", `/session/${this.id}/element/${await this.element(css)}/click`, {});
  }
  /** Retried: right after a dialog opens its fields are still animating in and refuse input. */
  type(css, text) {
    return until(`typing into ${css}`, async () => {
      await this.driver.wd("POST", `/session/${this.id}/element/${await this.element(css)}/value`, { text });
      return true;
    });
  }
  /** One bridge call from the page, exactly as the front-end's transport makes it. */
  async bridge(request) {
    const text = await this.asyncScript(
      `const done = arguments[arguments.length - 1];
       window.webkit.messageHandlers.tabrivo.postMessage(arguments[0]).then(done, (e) => done("transport: " + e));`,
      [JSON.stringify(request)],
    );
    return JSON.parse(text);
  }
}
