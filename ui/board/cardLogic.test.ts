import { describe, expect, it } from "vitest";
import { i18n } from "../i18n";
import { formatHours, isDueSoon, issueUrl, priorityStyle, progressRatio } from "./cardLogic";
import { cardTexts } from "./TaskCard";

const RED = "#ef4444";
const GREY = "#64748b";
const BLUE = "#3b82f6";

describe("card derivations", () => {
  it.each([
    ["Alta", {}, RED],
    ["Highest", {}, RED],
    ["Crítica", {}, RED],
    ["Baja", {}, GREY],
    ["Low", {}, GREY],
    ["Normal", {}, BLUE],
    ["", {}, BLUE],
    // A name on both lists counts as the first.
    ["Alta-Baja", {}, RED],
    ["Low", { "4": "#112233" }, "#112233"],
    ["Low", { "4": "not a colour" }, GREY],
  ])("priority %s with colours %j is %s", (name, colors, text) => {
    expect(priorityStyle({ id: 4, name }, colors).accent).toBe(text);
    expect(priorityStyle({ id: 4, name }, colors).badge.color).toContain(text);
  });

  it("a custom colour gets the alpha suffixes", () => {
    expect(priorityStyle({ id: 1, name: "x" }, { "1": "#aabbcc" }).badge).toEqual({
      backgroundColor: "#aabbcc15",
      color: expect.stringContaining("#aabbcc") as string,
      borderColor: "#aabbcc30",
    });
  });

  const now = new Date(2026, 11, 31, 23, 30);
  it.each([
    ["2026-12-31", true],
    ["2027-01-01", true],
    ["2026-12-30", false],
    ["2027-01-02", false],
    [null, false],
    ["garbage", false],
  ])("due date %s is due soon: %s", (due, expected) => {
    expect(isDueSoon(due, now)).toBe(expected);
  });

  it("progress, hours and the browser URL", () => {
    expect([progressRatio(0, 8), progressRatio(3, 0), progressRatio(12, 8)]).toEqual([0, 0, 150]);
    expect(formatHours(1.100000023841858)).toBe("1.1");
    expect(issueUrl("http://r.test/", 7)).toBe("http://r.test/issues/7");
    expect(issueUrl("http://r.test", 7)).toBe("http://r.test/issues/7");
  });
});

describe("a card's texts, looked up once per language", () => {
  it.each(["es", "en"])("read in %s as the catalogue's own lookups do", (language) => {
    const t = i18n.getFixedT(language);
    const texts = cardTexts(t);
    expect(texts.name(7, "Fix the login")).toBe(`${t("a11y_board.card", { id: 7 })}: Fix the login`);
    expect(texts.menu(1234)).toBe(t("a11y_board.card_menu", { id: 1234 }));
    expect(texts.statusOf(5)).toBe(t("a11y_board.card_status", { id: 5 }));
    expect(texts.start).toBe(t("tabrivo.start"));
    expect(texts.menu(1234)).toContain("1234");
  });
});
