import { createContext, useContext, useSyncExternalStore } from "react";
import type { ColumnView } from "./boardLogic";

/**
 * Where a dragged card goes: a column (by its id), with its status (null: the column is bound to none
 * and takes no card), before one of its cards or, with `before` null, at its end.
 */
export interface DragSlot {
  column: string;
  status: number | null;
  before: number | null;
}

export function sameSlot(a: DragSlot | null, b: DragSlot | null): boolean {
  return a === b || (a !== null && b !== null && a.column === b.column && a.before === b.before);
}

/** The card being dragged, as the cards read it. */
export interface DragState {
  card: number | null;
}

/**
 * The drag's state outside React's: each card subscribes to what concerns it alone, so picking a card
 * up or putting it down draws that card instead of every card of the board.
 */
export function createDragStore() {
  let state: DragState = { card: null };
  const listeners = new Set<() => void>();
  return {
    get: () => state,
    set: (next: DragState) => {
      if (next.card === state.card) return;
      state = next;
      for (const listener of listeners) listener();
    },
    subscribe: (listener: () => void) => {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}

export type DragStore = ReturnType<typeof createDragStore>;

export interface CardDragShared {
  store: DragStore;
  /** The id of the element that tells how to move a card with the keyboard. */
  describedBy: string | undefined;
}

const idle = createDragStore();
export const CardDragContext = createContext<CardDragShared>({ store: idle, describedBy: undefined });

/** Whether `pick` holds for the drag's state; renders again only when that answer changes. */
export function useDragState(pick: (state: DragState) => boolean): boolean {
  const { store } = useContext(CardDragContext);
  return useSyncExternalStore(store.subscribe, () => pick(store.get()));
}

const COLUMN_SELECTOR = ":scope > section[data-status-id]";
const CARD_SELECTOR = "[data-testid=column-cards] > [data-drag-card]";

function statusOf(section: HTMLElement): number | null {
  const raw = section.getAttribute("data-status-id");
  return raw === null || raw === "" ? null : Number(raw);
}

/**
 * The slot under a point of the row: the column across from it (the nearest one when the point falls
 * between two), then the place before the first of its other cards whose middle lies below the point.
 */
export function slotAt(row: HTMLElement, x: number, y: number, dragged: number): DragSlot | null {
  let best: { section: HTMLElement; distance: number } | null = null;
  for (const section of row.querySelectorAll<HTMLElement>(COLUMN_SELECTOR)) {
    const rect = section.getBoundingClientRect();
    const distance = x < rect.left ? rect.left - x : x > rect.right ? x - rect.right : 0;
    if (best === null || distance < best.distance) best = { section, distance };
    if (distance === 0) break;
  }
  if (best === null) return null;
  const { section } = best;
  let before: number | null = null;
  for (const card of section.querySelectorAll<HTMLElement>(CARD_SELECTOR)) {
    const id = Number(card.getAttribute("data-issue-id"));
    if (id === dragged) continue;
    const rect = card.getBoundingClientRect();
    if (rect.top + rect.height / 2 > y) {
      before = id;
      break;
    }
  }
  const column = section.getAttribute("data-testid")?.replace(/^column-/, "") ?? "";
  return { column, status: statusOf(section), before };
}

/** Where the card stands now among the columns' shown cards. */
export function slotOf(views: readonly ColumnView[], id: number): DragSlot | null {
  for (const view of views) {
    const at = view.tasks.findIndex((task) => task.id === id);
    if (at < 0) continue;
    return { column: view.column.id, status: statusId(view), before: view.tasks[at + 1]?.id ?? null };
  }
  return null;
}

function statusId(view: ColumnView): number | null {
  return view.column.status_id === null ? null : Number(view.column.status_id);
}

/**
 * Where an arrow key takes a card picked up with the keyboard: up and down one place in its column,
 * left and right to the top of the next column that way bound to a status. Null where it can go no
 * further that way.
 */
export function keyboardSlot(views: readonly ColumnView[], id: number, key: string): DragSlot | null {
  const from = views.findIndex((view) => view.tasks.some((task) => task.id === id));
  if (from < 0) return null;
  const view = views[from];
  const at = view.tasks.findIndex((task) => task.id === id);
  const others = view.tasks.filter((task) => task.id !== id);
  const here = (index: number): DragSlot => ({
    column: view.column.id,
    status: statusId(view),
    before: others[index]?.id ?? null,
  });
  if (key === "ArrowUp") return at > 0 ? here(at - 1) : null;
  if (key === "ArrowDown") return at < others.length ? here(at + 1) : null;
  if (key !== "ArrowLeft" && key !== "ArrowRight") return null;
  const step = key === "ArrowRight" ? 1 : -1;
  for (let i = from + step; i >= 0 && i < views.length; i += step) {
    const next = views[i];
    if (statusId(next) === null) continue;
    return { column: next.column.id, status: statusId(next), before: next.tasks[0]?.id ?? null };
  }
  return null;
}

/** How far to scroll this frame when the point is within `edge` pixels of a side: faster nearer it. */
export function edgeSpeed(point: number, start: number, end: number, edge = 60, fastest = 18): number {
  if (end - start < edge * 3) return 0;
  if (point < start + edge) return -Math.ceil(((start + edge - Math.max(point, start)) / edge) * fastest);
  if (point > end - edge) return Math.ceil(((Math.min(point, end) - (end - edge)) / edge) * fastest);
  return 0;
}
