import { describe, expect, it } from "vitest";
import type { SensorContext } from "@dnd-kit/core";
import { columnKeyboardCoordinates } from "./dragSensors";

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
