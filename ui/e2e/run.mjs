#!/usr/bin/env node
// Runs every ui/e2e/*.e2e.mjs file (or those whose name contains the first argument),
// each in a process of its own: a file registers tests with `test()` from harness.mjs,
// or exports one default async function, or is a plain script that exits non-zero on
// failure. Each test has its own time-out, each file too; a failing test leaves a
// screenshot of every page it still had open in ui/e2e/screenshots/. Exits non-zero
// when anything fails.
import { spawn } from "node:child_process";
import { mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const shots = join(here, "screenshots");
const FILE_MS = Number(process.env.TABRIVO_E2E_FILE_TIMEOUT_MS ?? 10 * 60_000);

function withTimeout(promise, ms) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out after ${ms} ms`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

const safe = (s) => s.replace(/[^\w.-]+/g, "_").slice(0, 100);

// --- one file, in this process ---
async function runFile(file) {
  const { openApps, takeRegisteredTests } = await import("./harness.mjs");

  async function closeAll(screenshotPrefix) {
    let i = 0;
    for (const app of [...openApps]) {
      if (screenshotPrefix) {
        mkdirSync(shots, { recursive: true });
        writeFileSync(join(shots, ".gitignore"), "*\n");
        const path = join(shots, `${screenshotPrefix}${i++ ? `-${i}` : ""}.png`);
        await app.page
          .screenshot({ path, fullPage: true, timeout: 5000 })
          .then(() => console.log(`       screenshot: ${path}`))
          .catch(() => {});
      }
      await app.close().catch(() => {});
    }
  }

  const mod = await import(pathToFileURL(join(here, file)).href);
  const tests = takeRegisteredTests();
  if (typeof mod.default === "function") tests.push({ name: "default", fn: mod.default, timeout: 60_000 });
  let failed = 0;
  for (const t of tests) {
    const t0 = Date.now();
    try {
      await withTimeout(Promise.resolve().then(t.fn), t.timeout);
      await closeAll(null);
      console.log(`  ok   ${t.name} (${Date.now() - t0} ms)`);
    } catch (e) {
      failed++;
      console.log(`  FAIL ${t.name} (${Date.now() - t0} ms): ${e instanceof Error ? e.message : e}`);
      if (e instanceof Error && e.stack) console.log(e.stack.split("\n").slice(1, 4).join("\n"));
      await closeAll(safe(`${file.replace(/\.e2e\.mjs$/, "")}-${t.name}`));
    }
  }
  return failed === 0;
}

if (process.argv[2] === "--one") {
  const ok = await runFile(process.argv[3]).catch((e) => {
    console.log(`  FAIL cannot run: ${e instanceof Error ? e.stack : e}`);
    return false;
  });
  process.exit(ok ? 0 : 1);
}

// --- every file, each in a child process ---
const filter = process.argv[2] ?? "";
const files = readdirSync(here)
  .filter((f) => f.endsWith(".e2e.mjs") && f.includes(filter))
  .sort();
const failedFiles = [];
for (const file of files) {
  console.log(file);
  const code = await new Promise((done) => {
    const child = spawn(process.execPath, [fileURLToPath(import.meta.url), "--one", file], {
      stdio: "inherit",
    });
    const timer = setTimeout(() => {
      console.log(`  FAIL ${file}: timed out after ${FILE_MS / 1000} s`);
      child.kill("SIGTERM"); // the harness then stops its servers
      setTimeout(() => child.kill("SIGKILL"), 5000).unref();
    }, FILE_MS);
    child.on("exit", (c, signal) => {
      clearTimeout(timer);
      done(signal ? 1 : c);
    });
  });
  if (code !== 0) failedFiles.push(file);
}
console.log(
  failedFiles.length === 0
    ? `e2e: all ${files.length} files passed`
    : `e2e: ${failedFiles.length} of ${files.length} files failed: ${failedFiles.join(", ")}`,
);
process.exit(failedFiles.length === 0 ? 0 : 1);
