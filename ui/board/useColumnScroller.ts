import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import { SCROLL_SETTLE_MS } from "./boardLogic";

const NARROW_COLUMN_SHARE = 0.85;
const COLUMN_GAP_PX = 16;
const ARROW_SCROLL_PX = 340;

function firstColumnWidth(row: HTMLElement | null): number {
  const first = row?.firstElementChild as HTMLElement | null | undefined;
  return first?.offsetWidth || (row?.clientWidth ?? 0) * NARROW_COLUMN_SHARE;
}

/**
 * Calls `update` once the row is laid out with its columns, and again on each scroll of it and resize of
 * the window; set up anew when the number of columns changes.
 */
function useRowWatch(
  rowRef: RefObject<HTMLDivElement | null>,
  columnCount: number,
  update: (row: HTMLDivElement) => void,
) {
  useEffect(() => {
    const row = rowRef.current;
    if (!row) return;
    const run = () => update(row);
    const frame = requestAnimationFrame(run);
    row.addEventListener("scroll", run, { passive: true });
    window.addEventListener("resize", run);
    return () => {
      cancelAnimationFrame(frame);
      row.removeEventListener("scroll", run);
      window.removeEventListener("resize", run);
    };
  }, [rowRef, columnCount, update]);
}

/**
 * The horizontal row of columns: once scrolling settles, the index of the column in view (for the
 * narrow screens' column bar). Attach `rowRef` to the row. Which ways it can scroll is the arrows' own
 * state (`useScrollEdges`), so that their changing draws the arrows alone, not the whole board.
 */
export function useColumnScroller(columnCount: number) {
  const rowRef = useRef<HTMLDivElement | null>(null);
  const [currentColumnIndex, setCurrentColumnIndex] = useState(0);
  const settle = useRef<ReturnType<typeof setTimeout> | null>(null);

  const track = useCallback((row: HTMLDivElement) => {
    if (settle.current) clearTimeout(settle.current);
    settle.current = setTimeout(() => {
      const width = firstColumnWidth(row);
      const index = width > 0 ? Math.round(row.scrollLeft / width) : 0;
      if (index >= 0 && index < row.childElementCount) setCurrentColumnIndex(index);
    }, SCROLL_SETTLE_MS);
  }, []);
  useRowWatch(rowRef, columnCount, track);
  useEffect(
    () => () => {
      if (settle.current) clearTimeout(settle.current);
    },
    [],
  );

  const scrollToColumn = useCallback((index: number) => {
    const row = rowRef.current;
    row?.scrollTo({ left: index * (firstColumnWidth(row) + COLUMN_GAP_PX), behavior: "smooth" });
    setCurrentColumnIndex(index);
  }, []);

  const scrollStep = useCallback((direction: -1 | 1) => {
    rowRef.current?.scrollBy({ left: direction * ARROW_SCROLL_PX, behavior: "smooth" });
  }, []);

  return { rowRef, currentColumnIndex, scrollToColumn, scrollStep };
}

/** Whether the row can scroll left and right, measured as `useColumnScroller` measures the column in view. */
export function useScrollEdges(rowRef: RefObject<HTMLDivElement | null>, columnCount: number) {
  const [canScrollLeft, setCanScrollLeft] = useState(false);
  const [canScrollRight, setCanScrollRight] = useState(false);
  const measure = useCallback((row: HTMLDivElement) => {
    setCanScrollLeft(row.scrollLeft > 1);
    setCanScrollRight(row.scrollLeft + row.clientWidth < row.scrollWidth - 1);
  }, []);
  useRowWatch(rowRef, columnCount, measure);
  return { canScrollLeft, canScrollRight };
}
