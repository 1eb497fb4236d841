import { describe, expect, it } from "vitest";
import { closestCorners, type CollisionDetection, type SensorContext } from "@dnd-kit/core";
import { columnFirstCorners, columnKeyboardCoordinates } from "./dragSensors";

type Rect = { left: number; top: number; width: number; height: number };
const rect = (left: number, top: number, width: number, height: number): Rect => ({
  left,
  top,
  width,
  height,
});

/** Three 300-px columns 20 px apart, and the cards of the middle one. */
function context() {
  const entries: [string | number, string, Rect][] = [
    [101, "Task", rect(350, 100, 260, 120)],
    [102, "Task", rect(350, 230, 260, 120)],
  ];
  entries.push(
    ["todo", "Column", rect(0, 50, 300, 800)],
    ["doing", "Column", rect(320, 50, 300, 800)],
    ["done", "Column", rect(640, 50, 300, 800)],
  );
  const containers = entries.map(([id, type]) => ({ id, disabled: false, data: { current: { type } } }));
  return {
    collisionRect: { ...rect(350, 100, 260, 120), right: 610, bottom: 220 },
    droppableRects: new Map(entries.map(([id, , r]) => [id, r])),
    droppableContainers: { getEnabled: () => containers },
    active: { id: 101 },
    over: null,
    scrollableAncestors: [],
  } as unknown as SensorContext;
}

const press = (code: string, ctx = context()) =>
  columnKeyboardCoordinates(new KeyboardEvent("keydown", { code }), {
    active: 101,
    currentCoordinates: { x: 350, y: 100 },
    context: ctx,
  });

describe("keyboard moves between columns", () => {
  it.each([
    ["ArrowRight", { x: 660, y: 50 }],
    ["ArrowLeft", { x: 20, y: 50 }],
  ])("%s goes to the top of the next column that way, not to a card of its own", (code, expected) => {
    expect(press(code)).toEqual(expected);
  });

  it("stays put at the last column", () => {
    const ctx = context();
    (ctx.collisionRect as { left: number }).left = 670;
    expect(press("ArrowRight", ctx)).toBeUndefined();
  });
});

describe("collisions, column first", () => {
  type Target = [string | number, Rect, string | null];
  // Two columns of two cards; each card's sortable list is its column.
  const targets: Target[] = [
    ["todo", rect(0, 50, 300, 800), null],
    [1, rect(20, 100, 260, 120), "todo"],
    [2, rect(20, 230, 260, 120), "todo"],
    ["doing", rect(320, 50, 300, 800), null],
    [3, rect(340, 100, 260, 120), "doing"],
    [4, rect(340, 230, 260, 120), "doing"],
  ];
  const detect = (rule: CollisionDetection, at: Rect, list: Target[] = targets) =>
    rule({
      active: { id: 99 },
      collisionRect: { ...at, right: at.left + at.width, bottom: at.top + at.height },
      droppableRects: new Map(list.map(([id, r]) => [id, r])),
      droppableContainers: list.map(([id, , column]) => ({
        id,
        data: {
          current: column === null ? { type: "Column" } : { type: "Task", sortable: { containerId: column } },
        },
      })),
      pointerCoordinates: null,
    } as unknown as Parameters<CollisionDetection>[0]).map((c) => c.id);

  it.each([
    ["over the second card of the right column", rect(345, 235, 260, 120), 4],
    ["over the first card of the left column", rect(25, 95, 260, 120), 1],
    ["between the columns, nearer the right", rect(300, 110, 260, 120), 3],
    ["far below the right column's cards", rect(340, 700, 260, 120), "doing"],
  ])("%s finds the same target as the plain rule", (_, at, expected) => {
    const found = detect(columnFirstCorners, at);
    expect(found[0]).toBe(expected);
    expect(found[0]).toBe(detect(closestCorners, at)[0]);
  });

  it("compares only the nearest column and its own cards", () => {
    expect(detect(columnFirstCorners, rect(345, 235, 260, 120)).sort()).toEqual([3, 4, "doing"].sort());
  });

  it("falls back to the plain rule for lists without columns", () => {
    const cards = targets.filter(([, , column]) => column !== null);
    const at = rect(345, 235, 260, 120);
    expect(detect(columnFirstCorners, at, cards)).toEqual(detect(closestCorners, at, cards));
  });
});
