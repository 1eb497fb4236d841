import { describe, expect, it } from "vitest";
import {
  badgeText,
  colourBadge,
  contrastRatio,
  parseHex,
  storedColour,
  textShare,
  tintBadge,
} from "./priority-colour";

// The themes' foregrounds and the surfaces badges sit on, light then dark.
const LIGHT = { fg: "#0f172a", surfaces: ["#ffffff", "#fff8f3", "#f1f5f9"] };
const DARK = { fg: "#f8fafc", surfaces: ["#0f172a", "#1b1c29", "#1e293b"] };

const blend = (a: string, b: string, share: number) => {
  const [x, y] = [parseHex(a), parseHex(b)];
  return [0, 1, 2].map((i) => x[i] * share + y[i] * (1 - share)) as unknown as [number, number, number];
};

describe("priority badge colours", () => {
  it("measures contrast as axe does", () => {
    // Pairs axe reported on the board.
    expect(contrastRatio(parseHex("#64748b"), parseHex("#f1f5f9"))).toBeCloseTo(4.34, 1);
    expect(contrastRatio(parseHex("#3b82f6"), parseHex("#ebf3fe"))).toBeCloseTo(3.28, 1);
    expect(contrastRatio(parseHex("#000000"), parseHex("#ffffff"))).toBeCloseTo(21, 5);
  });

  it.each(["#3b82f6", "#ef4444", "#64748b", "#eab308", "#22c55e", "#ffffff", "#000000", "#7f7f7f"])(
    "%s reads at 4.5:1 on its wash in both themes",
    (hex) => {
      const share = textShare(hex) / 100;
      for (const { fg, surfaces } of [LIGHT, DARK]) {
        for (const surface of surfaces) {
          const text = blend(hex, fg, share);
          const wash = blend(hex, surface, 0.1);
          expect(contrastRatio(text, wash)).toBeGreaterThanOrEqual(4.5);
        }
      }
      expect(badgeText(hex)).toBe(`color-mix(in srgb, ${hex} ${textShare(hex)}%, var(--foreground))`);
    },
  );

  it("keeps as much of the colour as still reads", () => {
    // A mid blue keeps most of its hue; white, unreadable on a white card, keeps the least.
    expect(textShare("#3b82f6")).toBeGreaterThanOrEqual(60);
    expect(textShare("#ffffff")).toBeLessThan(textShare("#3b82f6"));
  });

  it.each([
    [{ "2": "#aabbcc" }, 2, "#aabbcc"],
    [{ "2": "#aabbcc" }, 3, null],
    [{ "2": "aabbcc" }, 2, null],
    [{ "2": "#abc" }, 2, null],
    [{ "2": "#aabbccdd" }, 2, null],
    [null, 2, null],
    [{ "2": "#aabbcc" }, undefined, null],
  ])("stored colours %j for priority %s give %s", (colours, id, want) => {
    expect(storedColour(colours, id)).toBe(want);
  });

  it("washes a built-in colour more lightly than a stored one", () => {
    expect(tintBadge("#3b82f6")).toEqual({
      backgroundColor: "rgba(59, 130, 246, 0.1)",
      color: badgeText("#3b82f6"),
      borderColor: "rgba(59, 130, 246, 0.2)",
    });
  });

  it("washes a stored colour behind its readable text", () => {
    expect(colourBadge("#aabbcc")).toEqual({
      backgroundColor: "#aabbcc15",
      color: badgeText("#aabbcc"),
      borderColor: "#aabbcc30",
    });
  });
});
