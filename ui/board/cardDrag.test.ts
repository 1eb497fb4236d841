import { describe, expect, it } from "vitest";
import { BARE_ISSUE, type ColumnView } from "./boardLogic";
import { edgeSpeed, keyboardSlot, slotAt } from "./cardDrag";

const view = (id: string, status: number | null, tasks: number[]): ColumnView => ({
  column: { id, title: id, status_id: status },
  issues: [],
  tasks: tasks.map((t) => ({ ...BARE_ISSUE, id: t, subject: "" })),
  page: 1,
  hasNextPage: false,
  total: tasks.length,
});

describe("keyboardSlot", () => {
  // "loose" is bound to no status: the arrows pass over it.
  const views = [view("a", 1, [1, 2, 3]), view("loose", null, [9]), view("b", 2, []), view("c", 3, [7])];
  it.each([
    [2, "ArrowUp", { column: "a", status: 1, before: 1 }],
    [1, "ArrowUp", null],
    [2, "ArrowDown", { column: "a", status: 1, before: null }],
    [1, "ArrowDown", { column: "a", status: 1, before: 3 }],
    [3, "ArrowDown", null],
    [2, "ArrowRight", { column: "b", status: 2, before: null }],
    [7, "ArrowLeft", { column: "b", status: 2, before: null }],
    [7, "ArrowRight", null],
    [1, "ArrowLeft", null],
    [42, "ArrowRight", null],
    [1, "PageDown", null],
  ])("card %i, %s", (id, key, slot) => {
    expect(keyboardSlot(views, id, key)).toEqual(slot);
  });
});

describe("slotAt", () => {
  // Two columns 100 px wide at 0 and 150; cards 50 px high from the top.
  const row = document.createElement("div");
  const box = (el: Element, left: number, top: number, width: number, height: number) =>
    (el.getBoundingClientRect = () =>
      ({ left, top, width, height, right: left + width, bottom: top + height }) as DOMRect);
  [
    ["a", "1", [1, 2, 3]],
    ["loose", "", [4]],
  ].forEach(([id, status, cards], i) => {
    const section = document.createElement("section");
    section.dataset.testid = `column-${String(id)}`;
    section.dataset.statusId = status as string;
    box(section, i * 150, 0, 100, 500);
    const list = document.createElement("div");
    list.dataset.testid = "column-cards";
    (cards as number[]).forEach((card, j) => {
      const el = document.createElement("div");
      el.dataset.dragCard = "";
      el.dataset.issueId = String(card);
      box(el, i * 150, j * 50, 100, 50);
      list.appendChild(el);
    });
    section.appendChild(list);
    row.appendChild(section);
  });
  it.each([
    ["above the middle of the first card", 50, 10, 3, { column: "a", status: 1, before: 1 }],
    ["past the dragged card's own middle", 50, 60, 2, { column: "a", status: 1, before: 3 }],
    ["below every card", 50, 400, 3, { column: "a", status: 1, before: null }],
    ["in the gap, nearer the first column", 110, 10, 3, { column: "a", status: 1, before: 1 }],
    ["over a column bound to no status", 200, 400, 3, { column: "loose", status: null, before: null }],
  ])("%s", (_, x, y, dragged, slot) => {
    expect(slotAt(row, x, y, dragged)).toEqual(slot);
  });
});

describe("edgeSpeed", () => {
  it.each([
    [500, 0],
    [0, -18],
    [30, -9],
    [-20, -18],
    [970, 9],
    [1000, 18],
  ])("at %i of a 0–1000 box: %i px a frame", (point, speed) => {
    expect(edgeSpeed(point, 0, 1000)).toBe(speed);
  });
  it("does not scroll a box too small to have a middle", () => {
    expect(edgeSpeed(0, 0, 150)).toBe(0);
  });
});
