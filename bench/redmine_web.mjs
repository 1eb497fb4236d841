// Redmine's own issue list in Debian's Chromium, as the window benchmark's third contender: launch →
// the list of a project painted, with a logged-in session.
//
// An API key does not log into the web pages, so a benchmark user gets a fresh random password over
// REST (with the admin key) on every run, logs in once through the login form, and every measured
// start brings that session's cookies along. Nothing here knows a password beforehand.
import { randomBytes } from "node:crypto";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { redmineRest } from "./sandbox_project.mjs";

const ui = join(
  dirname(fileURLToPath(import.meta.url)),
  "..",
  "ui",
  "package.json",
);
const { chromium } = createRequire(ui)("playwright-core");

const LOGIN = "tabrivo_bench";
const ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--window-position=0,0",
  "--window-size=1400,900",
];
const TIMEOUT_MS = 30_000;

/** Creates (or finds) the benchmark user as an administrator and gives it a new random password. */
async function benchUser(url, key) {
  const rest = redmineRest(url, key);
  const password = randomBytes(18).toString("base64url");
  const found = await rest(`/users.json?name=${LOGIN}&status=`);
  const user = found.users.find((u) => u.login === LOGIN);
  const fields = { password, admin: true, must_change_passwd: false };
  if (user)
    await rest(`/users/${user.id}.json`, {
      method: "PUT",
      body: JSON.stringify({ user: fields }),
    });
  else
    await rest("/users.json", {
      method: "POST",
      body: JSON.stringify({
        user: {
          login: LOGIN,
          firstname: "Bench",
          lastname: "Runner",
          mail: `${LOGIN}@example.invalid`,
          ...fields,
        },
      }),
    });
  return password;
}

/**
 * Logs the benchmark user in through the form, headless; resolves with `start(env)`, which launches a
 * visible Chromium on env.DISPLAY with that session and opens `path`, resolving with
 * { browserPid, startMs, complete(): wall-clock ms the list was in the DOM, close() }.
 */
export async function redmineWeb(url, key) {
  const password = await benchUser(url, key);
  const login = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ARGS,
    timeout: TIMEOUT_MS,
  });
  let cookies;
  try {
    const page = await login.newPage();
    await page.goto(`${url}/login`, { timeout: TIMEOUT_MS });
    await page.fill("#username", LOGIN);
    await page.fill("#password", password);
    await Promise.all([
      page.waitForURL((u) => !u.pathname.startsWith("/login"), {
        timeout: TIMEOUT_MS,
      }),
      page.click("#login-submit"),
    ]);
    // The session cookie's name is the installation's choice; the page says who is logged in.
    if ((await page.locator("#loggedas").count()) === 0)
      throw new Error("the login form gave no session");
    cookies = await page.context().cookies();
  } finally {
    await login.close();
  }

  return async function start(env, path) {
    const startMs = Date.now();
    // A launched server, not a plain launch: only the server tells the browser's process.
    const server = await chromium.launchServer({
      executablePath: "/usr/bin/chromium",
      headless: false,
      args: ARGS,
      env,
      timeout: TIMEOUT_MS,
    });
    const browser = await chromium.connect(server.wsEndpoint());
    const context = await browser.newContext({ viewport: null });
    await context.addCookies(cookies);
    const page = await context.newPage();
    await page.goto(url + path, { waitUntil: "commit", timeout: TIMEOUT_MS });
    return {
      browserPid: server.process().pid,
      startMs,
      // The list is the server's HTML: complete when its rows have been parsed (DOMContentLoaded).
      complete: async () => {
        await page.waitForLoadState("domcontentloaded", {
          timeout: TIMEOUT_MS,
        });
        if (page.url().includes("/login"))
          throw new Error("the session did not log in");
        const rows = await page.locator("table.issues tr.issue").count();
        if (rows === 0) throw new Error("the issue list is empty");
        return page.evaluate(
          () =>
            performance.timeOrigin +
            performance.getEntriesByType("navigation")[0]
              .domContentLoadedEventStart,
        );
      },
      close: async () => {
        await browser.close();
        await server.close();
      },
    };
  };
}
