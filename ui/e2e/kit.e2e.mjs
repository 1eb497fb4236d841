// Renders the kit's preview page in Chromium in both themes and all four text sizes, checks the computed
// styles that matter, and writes screenshots to test-results/kit/ for a look.
// Run from ui/: node e2e/kit.e2e.mjs
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { createServer } from "vite";
import { launchChromium } from "./harness.mjs";

const uiDir = resolve(fileURLToPath(import.meta.url), "../..");
const outDir = join(uiDir, "test-results", "kit");
mkdirSync(outDir, { recursive: true });

const SIZES = { small: 14, normal: 16, large: 18, xl: 20 };
const THEMES = {
  light: { background: "rgb(255, 255, 255)", card: "rgb(255, 255, 255)", border: "rgb(226, 232, 240)" },
  dark: { background: "rgb(2, 6, 23)", card: "rgb(15, 23, 42)", border: "rgb(30, 41, 59)" },
};

const failures = [];
function check(label, actual, expected) {
  const ok = actual === expected;
  if (!ok) failures.push(`${label}: expected ${expected}, got ${actual}`);
  console.log(`${ok ? "ok  " : "FAIL"} ${label}: ${actual}`);
}

const server = await createServer({
  root: uiDir,
  configFile: join(uiDir, "vite.config.ts"),
  logLevel: "warn",
  server: { host: "127.0.0.1", port: 0, strictPort: false, hmr: false },
});
await server.listen();
const address = server.httpServer.address();
const base = `http://127.0.0.1:${address.port}/kit/preview/index.html`;

const profile = mkdtempSync(join(tmpdir(), "kit-e2e-"));
const context = await launchChromium(profile, { viewport: { width: 1100, height: 1300 } });

try {
  const page = context.pages()[0] ?? (await context.newPage());
  const consoleErrors = [];
  page.on("console", (msg) => msg.type() === "error" && consoleErrors.push(msg.text()));
  page.on("pageerror", (err) => consoleErrors.push(String(err)));

  for (const [theme, colours] of Object.entries(THEMES)) {
    for (const [size, px] of Object.entries(SIZES)) {
      await page.goto(`${base}?theme=${theme}&size=${size}`);
      await page.getByTestId("card").waitFor();
      const styles = await page.evaluate(() => {
        const css = (el, prop) => getComputedStyle(el).getPropertyValue(prop);
        const q = (id) => document.querySelector(`[data-testid="${id}"]`);
        return {
          html: css(document.documentElement, "font-size"),
          body: css(document.body, "background-color"),
          card: css(q("card"), "background-color"),
          cardBorder: css(q("card"), "border-top-color"),
          button: q("button-default").getBoundingClientRect().height,
          number: css(q("number"), "appearance"),
          drag: [css(q("drag"), "z-index"), css(q("drag"), "pointer-events"), css(q("drag"), "transform")],
        };
      });
      const tag = `${theme}/${size}`;
      check(`${tag} html font-size`, styles.html, `${px}px`);
      check(`${tag} body background`, styles.body, colours.background);
      check(`${tag} card background`, styles.card, colours.card);
      check(`${tag} bare border colour`, styles.cardBorder, colours.border);
      check(`${tag} default button height`, styles.button, 2.25 * px);
      if (size === "normal") {
        check(`${tag} number input appearance`, styles.number, "textfield");
        check(`${tag} drag overlay z/pointer`, styles.drag.slice(0, 2).join(" "), "9999 none");
      }
      await page.screenshot({ path: join(outDir, `kit-${theme}-${size}.png`), fullPage: true });
    }

    // Keyboard focus ring, then each floating part, at the default size.
    await page.goto(`${base}?theme=${theme}&size=normal`);
    await page.getByTestId("input").focus();
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Tab");
    const ring = await page.getByTestId("input").evaluate((el) => getComputedStyle(el).boxShadow);
    check(`${theme} input focus ring drawn`, ring.includes("rgb(") && ring !== "none", true);
    await page.getByTestId("button-default").focus();
    await page.keyboard.press("Tab");
    await page.keyboard.press("Shift+Tab");
    await page.screenshot({
      path: join(outDir, `kit-${theme}-focus.png`),
      clip: { x: 0, y: 0, width: 560, height: 320 },
    });
    await page.locator("#c1").focus();
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Tab");
    await page.screenshot({
      path: join(outDir, `kit-${theme}-focus-checkbox.png`),
      clip: { x: 540, y: 150, width: 300, height: 100 },
    });

    const overlays = [
      ["menu", async () => page.getByRole("menu").waitFor()],
      ["select", async () => page.getByRole("listbox").waitFor()],
      ["popover", async () => page.getByRole("dialog").waitFor()],
      ["dialog", async () => page.getByRole("dialog").waitFor()],
      ["alert", async () => page.getByRole("alertdialog").waitFor()],
    ];
    for (const [id, opened] of overlays) {
      await page.goto(`${base}?theme=${theme}&size=normal`);
      await page.getByTestId(id).click();
      await opened();
      if (id === "menu") {
        const anim = await page.getByRole("menu").evaluate((el) => getComputedStyle(el).animationDuration);
        check(`${theme} menu enter animation`, anim, "0.15s");
      }
      await page.waitForTimeout(250);
      await page.screenshot({ path: join(outDir, `kit-${theme}-${id}.png`) });
      await page.keyboard.press("Escape");
    }

    await page.goto(`${base}?theme=${theme}&size=normal`);
    await page.getByTestId("tooltip").focus();
    await page.getByRole("tooltip").waitFor();
    await page.waitForTimeout(250);
    await page.screenshot({ path: join(outDir, `kit-${theme}-tooltip.png`) });

    // A toast over an open dialog: pressing the toast keeps the dialog open.
    await page.getByTestId("dialog").click();
    await page
      .getByRole("dialog")
      .getByRole("button", { name: /Guardar/ })
      .click();
    const toastEl = page.locator("[data-sonner-toast]").first();
    await toastEl.waitFor();
    await page.waitForTimeout(400);
    await toastEl.click({ position: { x: 40, y: 20 } });
    check(`${theme} dialog open after pressing a toast`, await page.getByRole("dialog").isVisible(), true);
    await page.screenshot({ path: join(outDir, `kit-${theme}-toast.png`) });
  }

  // The calendar's year selector: December 2026 offers 2016–2036; choosing 2030 keeps December.
  await page.goto(`${base}?theme=light&size=normal`);
  const yearTrigger = page.getByRole("combobox").filter({ hasText: "2026" }).first();
  await yearTrigger.click();
  const years = await page.getByRole("option").allTextContents();
  check("calendar years", `${years[0]}…${years.at(-1)} (${years.length})`, "2016…2036 (21)");
  await page.getByRole("option", { name: "2030" }).click();
  check(
    "calendar after choosing 2030",
    await page.getByRole("grid").first().getAttribute("aria-label"),
    "diciembre 2030",
  );
  await page.screenshot({ path: join(outDir, `kit-calendar-2030.png`) });

  check("console errors", consoleErrors.join(" | "), "");
} finally {
  await context.close();
  await server.close();
  rmSync(profile, { recursive: true, force: true });
}

console.log(failures.length ? `\n${failures.length} check(s) failed` : "\nall checks passed");
process.exit(failures.length ? 1 : 0);
