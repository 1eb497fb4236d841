import { useCallback, useEffect, useLayoutEffect, useRef, type RefObject } from "react";

/**
 * A card moved by keyboard keeps the focus. Moving it to another column draws it anew there (and a
 * refused move draws it back), which drops the focus to the page; after every render of the row the
 * card takes it back, until the user puts the focus elsewhere or uses the pointer.
 */
export function useKeepCardFocus(rowRef: RefObject<HTMLElement | null>) {
  const cardId = useRef<string | null>(null);

  const noteDragStart = useCallback((id: number, keyboard: boolean) => {
    cardId.current = keyboard ? String(id) : null;
  }, []);

  useEffect(() => {
    const onFocusIn = (event: FocusEvent) => {
      const target = event.target as Element | null;
      if (target?.closest("[data-issue-id]")?.getAttribute("data-issue-id") !== cardId.current)
        cardId.current = null;
    };
    const onPointerDown = () => {
      cardId.current = null;
    };
    document.addEventListener("focusin", onFocusIn);
    document.addEventListener("pointerdown", onPointerDown);
    return () => {
      document.removeEventListener("focusin", onFocusIn);
      document.removeEventListener("pointerdown", onPointerDown);
    };
  }, []);

  // Every render: the card may just have been drawn anew.
  useLayoutEffect(() => {
    const id = cardId.current;
    const active = document.activeElement;
    if (id === null || (active !== null && active !== document.body)) return;
    rowRef.current?.querySelector<HTMLElement>(`[data-issue-id="${id}"]`)?.focus({ preventScroll: true });
  });

  return noteDragStart;
}
