import { useCallback, useEffect, useRef, useState } from "react";
import { SCROLL_SETTLE_MS } from "./boardLogic";

const NARROW_COLUMN_SHARE = 0.85;
const COLUMN_GAP_PX = 16;
const ARROW_SCROLL_PX = 340;

function firstColumnWidth(row: HTMLElement | null): number {
  const first = row?.firstElementChild as HTMLElement | null | undefined;
  return first?.offsetWidth || (row?.clientWidth ?? 0) * NARROW_COLUMN_SHARE;
}

/**
 * The horizontal row of columns: whether it can scroll either way, and, once scrolling settles, the
 * index of the column in view (for the narrow screens' column bar). Attach `rowRef` to the row.
 */
export function useColumnScroller(columnCount: number) {
  const rowRef = useRef<HTMLDivElement | null>(null);
  const [canScrollLeft, setCanScrollLeft] = useState(false);
  const [canScrollRight, setCanScrollRight] = useState(false);
  const [currentColumnIndex, setCurrentColumnIndex] = useState(0);

  useEffect(() => {
    const row = rowRef.current;
    if (!row) return;
    let settle: ReturnType<typeof setTimeout> | null = null;
    const update = () => {
      setCanScrollLeft(row.scrollLeft > 1);
      setCanScrollRight(row.scrollLeft + row.clientWidth < row.scrollWidth - 1);
      if (settle) clearTimeout(settle);
      settle = setTimeout(() => {
        const width = firstColumnWidth(row);
        const index = width > 0 ? Math.round(row.scrollLeft / width) : 0;
        if (index >= 0 && index < row.childElementCount) setCurrentColumnIndex(index);
      }, SCROLL_SETTLE_MS);
    };
    // Measured once the row is laid out with its columns.
    const frame = requestAnimationFrame(update);
    row.addEventListener("scroll", update, { passive: true });
    window.addEventListener("resize", update);
    return () => {
      cancelAnimationFrame(frame);
      row.removeEventListener("scroll", update);
      window.removeEventListener("resize", update);
      if (settle) clearTimeout(settle);
    };
  }, [columnCount]);

  const scrollToColumn = useCallback((index: number) => {
    const row = rowRef.current;
    row?.scrollTo({ left: index * (firstColumnWidth(row) + COLUMN_GAP_PX), behavior: "smooth" });
    setCurrentColumnIndex(index);
  }, []);

  const scrollStep = useCallback((direction: -1 | 1) => {
    rowRef.current?.scrollBy({ left: direction * ARROW_SCROLL_PX, behavior: "smooth" });
  }, []);

  return { rowRef, canScrollLeft, canScrollRight, currentColumnIndex, scrollToColumn, scrollStep };
}
