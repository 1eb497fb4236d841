// axe-core on a page of the end-to-end suite: counts of findings (elements) per impact, and the
// rules behind them, for the whole page or for the part a selector names.
//
//   import { axeReport, printAxe, seriousFindings } from "./axe.mjs";
//   const report = await axeReport(page, { include: '[role="dialog"]' });
//   printAxe("settings dialog", report);          // one line of counts, one per rule found
//   expect.equal(seriousFindings(report, { allow: ["color-contrast"] }), [], "settings dialog");
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
const IMPACTS = ["critical", "serious", "moderate", "minor"];

/**
 * Runs axe on `page` (or on the elements `include` selects, minus those `exclude` selects).
 * Resolves with { counts: {critical, serious, moderate, minor},
 *   rules: [{ id, impact, count, help, targets, contrasts: [{ fg, bg, ratio, target, testid, text }] }] }
 * (`testid`: the data-testid of the element or its nearest marked ancestor).
 */
export async function axeReport(page, { include, exclude } = {}) {
  if (!(await page.evaluate(() => "axe" in window))) await page.evaluate(axeSource);
  const rules = await page.evaluate(
    async ({ include, exclude }) => {
      const context =
        include || exclude
          ? { include: include ? [include] : [document], exclude: exclude ? [exclude] : [] }
          : document;
      const result = await window.axe.run(context, { resultTypes: ["violations"], elementRef: true });
      return result.violations.map((v) => ({
        id: v.id,
        impact: v.impact,
        count: v.nodes.length,
        help: v.help,
        targets: v.nodes.slice(0, 3).map((n) => n.target.join(" ")),
        // What the contrast rule measured, per element: the colours axe resolved and their ratio.
        contrasts:
          v.id === "color-contrast"
            ? v.nodes.map((n) => {
                const data = n.any[0]?.data ?? {};
                return {
                  fg: data.fgColor,
                  bg: data.bgColor,
                  ratio: data.contrastRatio,
                  target: n.target.join(" "),
                  testid: n.element?.closest("[data-testid]")?.getAttribute("data-testid") ?? null,
                  text: (n.element?.textContent ?? "").trim().slice(0, 30),
                };
              })
            : [],
      }));
    },
    { include: include ?? null, exclude: exclude ?? null },
  );
  const counts = Object.fromEntries(IMPACTS.map((i) => [i, 0]));
  for (const rule of rules) counts[rule.impact] = (counts[rule.impact] ?? 0) + rule.count;
  return { counts, rules };
}

/** Prints the counts of one screen and the rules found there. */
export function printAxe(screen, report) {
  const counts = IMPACTS.map((i) => `${i} ${report.counts[i]}`).join(", ");
  console.log(`       axe ${screen}: ${counts}`);
  for (const r of report.rules) {
    console.log(`         ${r.impact} ${r.id} ×${r.count}: ${r.targets.join(" | ")}`);
    for (const [pair, { count, ratio, example }] of contrastPairs(r.contrasts))
      console.log(`           ${pair} ratio ${ratio} ×${count}, e.g. ${example}`);
  }
}

/** Contrast findings grouped by their colour pair. */
function contrastPairs(contrasts) {
  const pairs = new Map();
  for (const c of contrasts) {
    const pair = `${c.fg} on ${c.bg}`;
    const entry = pairs.get(pair) ?? { count: 0, ratio: c.ratio, example: `${c.target} "${c.text}"` };
    entry.count += 1;
    pairs.set(pair, entry);
  }
  return pairs;
}

/** The critical and serious rules of a report, except the rule ids in `allow`, as "id ×count". */
export function seriousFindings(report, { allow = [] } = {}) {
  return report.rules
    .filter((r) => (r.impact === "critical" || r.impact === "serious") && !allow.includes(r.id))
    .map((r) => {
      const pairs =
        r.id === "color-contrast" ? ` (${[...contrastPairs(r.contrasts).keys()].join(", ")})` : "";
      return `${r.id} ×${r.count}${pairs}`;
    });
}
