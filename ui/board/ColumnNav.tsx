import type { RefObject } from "react";
import { ChevronLeft, ChevronRight } from "lucide-react";
import { useTranslation } from "../i18n";
import { Button, cn } from "../kit";
import type { ColumnLike } from "./boardLogic";
import { useScrollEdges } from "./useColumnScroller";

export interface ColumnNavProps {
  columns: readonly ColumnLike[];
  currentIndex: number;
  onGoTo: (index: number) => void;
}

/** Below the large breakpoint: previous and next column, the current column's title and one dot per column. */
export function ColumnNav({ columns, currentIndex, onGoTo }: ColumnNavProps) {
  const { t } = useTranslation();
  if (columns.length === 0) return null;
  return (
    <div className="flex items-center justify-between gap-2 lg:hidden" data-testid="column-nav">
      <Button
        variant="ghost"
        size="icon"
        className="size-8"
        disabled={currentIndex <= 0}
        onClick={() => onGoTo(currentIndex - 1)}
        aria-label={t("a11y_board.previous_column")}
      >
        <ChevronLeft />
      </Button>
      <div className="flex flex-col items-center gap-1">
        <span className="text-sm font-semibold" data-testid="current-column-title">
          {columns[currentIndex]?.title ?? t("common.loading")}
        </span>
        <div className="flex gap-1" aria-hidden>
          {columns.map((column, index) => (
            <span
              key={column.id}
              className={cn(
                "h-1.5 rounded-full bg-muted-foreground/30 transition-all",
                index === currentIndex ? "w-4 bg-primary" : "w-1.5",
              )}
            />
          ))}
        </div>
      </div>
      <Button
        variant="ghost"
        size="icon"
        className="size-8"
        disabled={currentIndex >= columns.length - 1}
        onClick={() => onGoTo(currentIndex + 1)}
        aria-label={t("a11y_board.next_column")}
      >
        <ChevronRight />
      </Button>
    </div>
  );
}

export interface ScrollArrowsProps {
  rowRef: RefObject<HTMLDivElement | null>;
  columnCount: number;
  onStep: (direction: -1 | 1) => void;
}

/** From the large breakpoint: round arrows at both edges of the row of columns. */
export function ScrollArrows({ rowRef, columnCount, onStep }: ScrollArrowsProps) {
  const { t } = useTranslation();
  const { canScrollLeft, canScrollRight } = useScrollEdges(rowRef, columnCount);
  const edge = "absolute top-1/2 z-20 hidden -translate-y-1/2 rounded-full shadow-md lg:inline-flex";
  return (
    <>
      <Button
        variant="outline"
        size="icon"
        className={cn(edge, "left-1")}
        disabled={!canScrollLeft}
        onClick={() => onStep(-1)}
        aria-label={t("a11y_board.scroll_left")}
      >
        <ChevronLeft />
      </Button>
      <Button
        variant="outline"
        size="icon"
        className={cn(edge, "right-1")}
        disabled={!canScrollRight}
        onClick={() => onStep(1)}
        aria-label={t("a11y_board.scroll_right")}
      >
        <ChevronRight />
      </Button>
    </>
  );
}
