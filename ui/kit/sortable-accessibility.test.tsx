import { afterEach, describe, expect, it } from "vitest";
import { renderHook } from "@testing-library/react";
import type { Active, Over } from "@dnd-kit/core";
import { i18n } from "../i18n";
import { useSortableAccessibility } from "./sortable-accessibility";

const ids = [7, 8, 9];
const labelOf = (id: string | number) => `Timer ${id}`;
const active = { id: 8 } as Active;
const over = (id: number) => ({ id }) as Over;

afterEach(async () => {
  await i18n.changeLanguage("es");
});

describe("a reorderable list's announcements", () => {
  it.each([
    [
      "es",
      "Timer 8 recogido.",
      "Timer 8 está en la posición 3 de 3.",
      "Timer 8 soltado en la posición 1 de 3.",
    ],
    ["en", "Picked up Timer 8.", "Timer 8 is at position 3 of 3.", "Timer 8 dropped at position 1 of 3."],
  ])(
    "speak the interface language (%s) and count positions from one",
    async (lang, start, moved, dropped) => {
      await i18n.changeLanguage(lang);
      const { result } = renderHook(() => useSortableAccessibility(ids, labelOf));
      const { announcements, screenReaderInstructions } = result.current;
      expect(announcements.onDragStart({ active })).toBe(start);
      expect(announcements.onDragOver({ active, over: over(9) })).toBe(moved);
      expect(announcements.onDragEnd({ active, over: over(7) })).toBe(dropped);
      expect(screenReaderInstructions.draggable).not.toMatch(/pick up a draggable/i);
    },
  );

  it("say the item is outside the list when it is over nothing of it", async () => {
    await i18n.changeLanguage("en");
    const { result } = renderHook(() => useSortableAccessibility(ids, labelOf));
    expect(result.current.announcements.onDragEnd({ active, over: null })).toBe(
      "Timer 8 is outside the list.",
    );
    expect(result.current.announcements.onDragOver({ active, over: over(99) })).toBe(
      "Timer 8 is outside the list.",
    );
  });
});
