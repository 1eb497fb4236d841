import {
  useLayoutEffect,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
  type PointerEvent as ReactPointerEvent,
  type RefObject,
} from "react";
import { useTranslation } from "../i18n";
import type { ColumnView } from "./boardLogic";
import {
  createDragStore,
  edgeSpeed,
  keyboardSlot,
  sameSlot,
  slotAt,
  slotOf,
  type DragSlot,
} from "./cardDrag";
import type { BoardDrag } from "./useBoardDrag";

/** A pointer drag starts after this many pixels, so a click stays a click. */
const THRESHOLD = 5;
const START_KEYS = new Set(["Space", "Enter"]);
const DROP_KEYS = new Set(["Space", "Enter", "Tab"]);

interface Pointing {
  id: number;
  pointerId: number;
  x0: number;
  y0: number;
  x: number;
  y: number;
  /** Where the card stood when it was pressed: the copy starts there. */
  rect: DOMRect;
  dragging: boolean;
}

interface Held {
  id: number;
  keyboard: boolean;
  slot: DragSlot | null;
}

/** What the input reads from the board's latest render. */
interface Board {
  row: RefObject<HTMLElement | null>;
  drag: BoardDrag;
  views: readonly ColumnView[];
  t: ReturnType<typeof useTranslation>["t"];
  onPickUp: (id: number, keyboard: boolean) => void;
}

/**
 * The board's own drag input. Cards carry no drag hooks: the row listens for presses and keys, finds
 * the slot under the pointer from the columns' and cards' boxes, and the copy follows the pointer
 * through its style alone. Each new slot is one change of the board's list; nothing else renders while
 * the pointer moves. The keyboard picks a card up with Space or Enter, moves it with the arrows, drops
 * it with Space, Enter or Tab and puts it back with Escape.
 */
class CardDragInput {
  readonly store = createDragStore();
  private board: Board;
  private live: HTMLElement | null = null;
  private copy: HTMLElement | null = null;
  private pointing: Pointing | null = null;
  private held: Held | null = null;
  private frame = 0;
  private stopListening = () => {};

  constructor(board: Board) {
    this.board = board;
  }

  /** For the live region that tells a screen reader what the drag does. */
  setLive = (element: HTMLElement | null) => {
    this.live = element;
  };

  /** For the copy drawn under the pointer. */
  setCopy = (element: HTMLElement | null) => {
    this.copy = element;
    const p = this.pointing;
    if (element && p) place(element, p.rect);
    this.placeCopy();
  };

  /** Put on the row: a press on a card may become a drag. */
  onPointerDown = (event: ReactPointerEvent) => {
    if (event.button !== 0 || !event.isPrimary) return;
    // A press while another is held means that one's release never reached the page: it ends here.
    if (this.pointing?.dragging) this.end("cancel");
    else if (this.pointing) this.stopListening();
    if (this.held) return;
    const card = this.cardOf(event.target);
    if (!card) return;
    const { clientX: x, clientY: y } = event;
    const p: Pointing = {
      id: Number(card.getAttribute("data-issue-id")),
      pointerId: event.pointerId,
      x0: x,
      y0: y,
      x,
      y,
      rect: card.getBoundingClientRect(),
      dragging: false,
    };
    this.pointing = p;
    const cancel = () => (p.dragging ? this.end("cancel") : stop());
    const unlisten = listenAll([
      [window, "pointermove", (e: PointerEvent) => this.pointerMoved(p, e), { passive: false }],
      [window, "pointerup", (e: PointerEvent) => this.pointerReleased(p, e)],
      [window, "pointercancel", cancel],
      [window, "blur", cancel],
      [document, "visibilitychange", () => document.visibilityState === "hidden" && cancel()],
      [window, "keydown", (e: KeyboardEvent) => e.key === "Escape" && p.dragging && this.cancelBy(e), true],
      // A press on text or a picture may also begin the page's own drag of it, which takes the pointer's
      // moves and its release away from the page: only this drag runs.
      [window, "dragstart", consume, true],
      // A wheel scrolling the row or a column under a still pointer brings other cards under it.
      [document, "scroll", () => p.dragging && this.schedule(), { capture: true, passive: true }],
      [document, "selectionchange", () => p.dragging && window.getSelection()?.removeAllRanges()],
    ]);
    const stop = () => {
      unlisten();
      if (this.pointing === p) this.pointing = null;
    };
    this.stopListening = stop;
  };

  /** Put on the row: Space or Enter on a card picks it up. */
  onKeyDown = (event: ReactKeyboardEvent) => {
    const card = this.cardOf(event.target);
    if (this.held || this.pointing || !START_KEYS.has(event.code) || card !== event.target) return;
    event.preventDefault();
    if (!this.pickUp(Number(card.getAttribute("data-issue-id")), true)) return;
    this.stopListening = listenAll([[window, "keydown", (e: KeyboardEvent) => this.keyHeld(e), true]]);
  };

  /**
   * After every render of the board: what it now holds, and a keyboard-held card's copy over its new
   * place (that card moves by being drawn elsewhere).
   */
  rendered(board: Board) {
    this.board = board;
    if (this.held?.keyboard) this.placeCopy();
  }

  dispose() {
    this.stopListening();
    cancelAnimationFrame(this.frame);
  }

  private cardOf(target: EventTarget): HTMLElement | null {
    const card = (target as Element).closest<HTMLElement>("[data-drag-card]");
    return card && this.board.row.current?.contains(card) ? card : null;
  }

  private pointerMoved(p: Pointing, event: PointerEvent) {
    if (event.pointerId !== p.pointerId) return;
    p.x = event.clientX;
    p.y = event.clientY;
    if (!p.dragging) {
      if (Math.hypot(p.x - p.x0, p.y - p.y0) < THRESHOLD) return;
      if (!this.pickUp(p.id, false)) return this.stopListening();
      p.dragging = true;
      document.body.style.userSelect = "none";
      window.getSelection()?.removeAllRanges();
    }
    event.preventDefault();
    this.schedule();
  }

  /** One step at the next frame, however many moves come before it. */
  private schedule() {
    if (this.frame === 0) this.frame = requestAnimationFrame(this.step);
  }

  private pointerReleased(p: Pointing, event: PointerEvent) {
    if (event.pointerId !== p.pointerId) return;
    if (!p.dragging) return this.stopListening();
    p.x = event.clientX;
    p.y = event.clientY;
    this.step();
    swallowNextClick();
    this.end("drop");
  }

  private keyHeld(event: KeyboardEvent) {
    const held = this.held;
    if (!held) return;
    if (event.key === "Escape") return this.cancelBy(event);
    if (DROP_KEYS.has(event.code)) {
      consume(event);
      return this.end("drop");
    }
    if (!event.key.startsWith("Arrow")) return;
    consume(event);
    const slot = keyboardSlot(this.board.views, held.id, event.key);
    if (slot) this.moveTo(slot);
  }

  private cancelBy(event: Event) {
    consume(event);
    this.end("cancel");
  }

  private pickUp(id: number, keyboard: boolean) {
    const { drag, views, onPickUp } = this.board;
    if (!drag.start(id)) return false;
    const slot = slotOf(views, id);
    this.held = { id, keyboard, slot };
    onPickUp(id, keyboard);
    this.store.set({ card: id });
    this.announce("drag_start", id, null);
    return true;
  }

  /** One frame of a pointer drag: the copy, the edges' scrolling, the slot under the pointer. */
  private step = () => {
    // Run straight from a release, it stands in for the frame still asked for.
    cancelAnimationFrame(this.frame);
    this.frame = 0;
    const p = this.pointing;
    const row = this.board.row.current;
    if (!p || !this.held || !row) return;
    this.placeCopy();
    const box = row.getBoundingClientRect();
    const inside = p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom;
    const slot = inside ? slotAt(row, p.x, p.y, p.id) : null;
    const scrolled =
      inside && (scrollEdge(row, "x", p.x, box) || (slot !== null && this.scrollList(row, slot, p.y)));
    this.moveTo(slot);
    if (scrolled) this.schedule();
  };

  /** Scrolls the slot's column while the pointer is near its top or bottom. */
  private scrollList(row: HTMLElement, slot: DragSlot, y: number) {
    const list = row.querySelector<HTMLElement>(
      `[data-testid="column-${CSS.escape(slot.column)}"] [data-testid=column-cards]`,
    );
    return list !== null && scrollEdge(list, "y", y, list.getBoundingClientRect());
  }

  /** Takes the card to `slot` and tells where it now is. */
  private moveTo(slot: DragSlot | null) {
    const held = this.held;
    if (!held || sameSlot(slot, held.slot)) return;
    const column = slot?.column ?? null;
    // The keyboard hears of every step; the pointer, whose moves are many, of each new column.
    if (held.keyboard || column !== (held.slot?.column ?? null)) this.announce("drag_over", held.id, slot);
    held.slot = slot;
    if (slot) this.board.drag.over(slot);
  }

  private end(how: "drop" | "cancel") {
    const held = this.held;
    this.dispose();
    this.frame = 0;
    this.held = null;
    this.pointing = null;
    this.store.set({ card: null });
    document.body.style.removeProperty("user-select");
    if (!held) return;
    if (how === "cancel") {
      this.board.drag.cancel();
      this.announce("drag_cancel", held.id, null);
    } else {
      this.announce("drag_end", held.id, held.slot);
      this.board.drag.drop(held.slot);
    }
  }

  private announce(
    key: "drag_start" | "drag_over" | "drag_end" | "drag_cancel",
    id: number,
    slot: DragSlot | null,
  ) {
    const { t, views } = this.board;
    const view = slot && views.find((v) => v.column.id === slot.column);
    const text =
      key === "drag_over" || key === "drag_end"
        ? view
          ? t(`a11y_board.${key}`, { id, column: view.column.title ?? "" })
          : t("a11y_board.drag_outside", { id })
        : t(`a11y_board.${key}`, { id });
    if (this.live) this.live.textContent = text;
  }

  private placeCopy() {
    const element = this.copy;
    const p = this.pointing;
    if (!element) return;
    if (p) {
      element.style.transform = `translate3d(${p.x - p.x0}px, ${p.y - p.y0}px, 0)`;
      return;
    }
    // Picked up with the keyboard: the copy lies over the card's place.
    const id = this.held?.id;
    const card =
      id === undefined
        ? null
        : this.board.row.current?.querySelector(`[data-drag-card][data-issue-id="${id}"]`);
    if (card) place(element, card.getBoundingClientRect());
  }
}

export function useCardDragInput(
  row: RefObject<HTMLElement | null>,
  drag: BoardDrag,
  views: readonly ColumnView[],
  onPickUp: (id: number, keyboard: boolean) => void,
) {
  const { t } = useTranslation();
  const [input] = useState(() => new CardDragInput({ row, drag, views, t, onPickUp }));
  useLayoutEffect(() => {
    input.rendered({ row, drag, views, t, onPickUp });
  });
  useLayoutEffect(() => () => input.dispose(), [input]);
  return input;
}

function place(element: HTMLElement, rect: DOMRect) {
  Object.assign(element.style, { left: `${rect.left}px`, top: `${rect.top}px`, width: `${rect.width}px` });
}

/** Scrolls `element` one frame's worth along `axis` when `point` is near an edge of `box`; false if not. */
function scrollEdge(element: HTMLElement, axis: "x" | "y", point: number, box: DOMRect): boolean {
  const speed = axis === "x" ? edgeSpeed(point, box.left, box.right) : edgeSpeed(point, box.top, box.bottom);
  if (speed === 0) return false;
  const [at, room] =
    axis === "x"
      ? [element.scrollLeft, element.scrollWidth - element.clientWidth]
      : [element.scrollTop, element.scrollHeight - element.clientHeight];
  const next = Math.min(Math.max(at + speed, 0), room);
  if (next === at) return false;
  if (axis === "x") element.scrollLeft = next;
  else element.scrollTop = next;
  return true;
}

/** The keys and clicks a drag handles go no further. */
function consume(event: Event) {
  event.preventDefault();
  event.stopPropagation();
}

/** The release that ends a pointer drag also makes a click on whatever lies under it: that one goes. */
function swallowNextClick() {
  window.addEventListener("click", consume, { capture: true, once: true });
  setTimeout(() => window.removeEventListener("click", consume, { capture: true }), 0);
}

// eslint-disable-next-line @typescript-eslint/no-explicit-any -- each entry's handler takes its own event
type Listener = [EventTarget, string, (event: any) => unknown, (boolean | AddEventListenerOptions)?];

/** Listens to every entry; the function returned stops them all. */
function listenAll(entries: Listener[]): () => void {
  for (const [target, type, handler, options] of entries) target.addEventListener(type, handler, options);
  return () => {
    for (const [target, type, handler, options] of entries)
      target.removeEventListener(type, handler, options);
  };
}
