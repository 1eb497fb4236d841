// The card icons are images with their colours written in: they must be the theme's text colours,
// in both themes, and each image must be an SVG that parses.
import { describe, expect, it } from "vitest";
import css from "../kit/styles.css?raw";

function block(selector: string): string {
  const start = css.indexOf(`${selector} {`);
  expect(start, selector).toBeGreaterThanOrEqual(0);
  return css.slice(start, css.indexOf("}", start));
}

const variable = (scope: string, name: string) => block(scope).match(new RegExp(`${name}:\\s*([^;]+);`))![1];

function icon(selector: string): Document {
  const uri = block(selector).match(/url\("data:image\/svg\+xml,([^"]+)"\)/)![1];
  return new DOMParser().parseFromString(decodeURIComponent(uri), "image/svg+xml");
}

describe("the card icons", () => {
  it.each([
    ["light", ":root", ""],
    ["dark", ".dark", ".dark "],
  ])("take the %s theme's text colours", (_theme, scope, prefix) => {
    const foreground = variable(scope, "--foreground");
    const muted = variable(scope, "--muted-foreground");
    for (const name of ["grid", "menu", "play", "chevron"]) {
      const svg = icon(`${prefix}.card-icon-${name}`).documentElement;
      expect(svg.tagName, name).toBe("svg");
      expect(svg.getAttribute("stroke"), name).toBe(foreground);
      expect(svg.getAttribute("fill"), name).toBe(name === "play" ? foreground : "none");
    }
    const mutedChevron = icon(`${prefix}.card-icon-chevron.card-icon-muted`).documentElement;
    expect(mutedChevron.getAttribute("stroke")).toBe(muted);
    expect(mutedChevron.getAttribute("stroke-opacity")).toBe(".5");
  });
});
