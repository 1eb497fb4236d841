import { useId, useMemo, type RefObject } from "react";
import type { NameId, PriorityColors } from "../data/types";
import { useTranslation } from "../i18n";
import { BoardColumnView, type CardSharedProps } from "./BoardColumnView";
import type { BoardIssue, ColumnView } from "./boardLogic";
import type { EditingColumn } from "./ColumnEditor";
import { ScrollArrows, type ScrollArrowsProps } from "./ColumnNav";
import { CardDragContext } from "./cardDrag";
import { CardTextsContext, TaskCard, cardTexts } from "./TaskCard";
import type { BoardDrag } from "./useBoardDrag";
import { useCardDragInput } from "./useCardDragInput";
import type { useColumnPages } from "./useColumnPages";
import { useFirstScreen } from "./useFirstScreen";
import { useKeepCardFocus } from "./useKeepCardFocus";

export interface BoardColumnsRowProps {
  views: ColumnView<EditingColumn>[];
  /** Every column holds its cards and counter. */
  complete: boolean;
  drag: BoardDrag;
  pages: Pick<ReturnType<typeof useColumnPages>, "onNextPage" | "onPrevPage" | "loadingMoreStatus">;
  rowRef: RefObject<HTMLDivElement | null>;
  arrows: ScrollArrowsProps;
  showPlaceholders: boolean;
  cardProps: CardSharedProps;
  isTaskActive: (taskId: number) => boolean;
  /** The dragged card's issue, drawn again under the pointer. */
  activeIssue: BoardIssue | null;
  statuses: NameId[];
  priorityColors: PriorityColors;
}

/** The scrolling row of columns inside one drag context, with the edge arrows and the dragged copy. */
export function BoardColumnsRow({
  views,
  complete,
  drag,
  pages,
  rowRef,
  arrows,
  showPlaceholders,
  cardProps,
  isTaskActive,
  activeIssue,
  statuses,
  priorityColors,
}: BoardColumnsRowProps) {
  const cardLimit = useFirstScreen(views.some((view) => view.tasks.length > 0));
  const noteDragStart = useKeepCardFocus(rowRef);
  const { store, onPointerDown, onKeyDown, setCopy, setLive } = useCardDragInput(
    rowRef,
    drag,
    views,
    noteDragStart,
  );
  const { t } = useTranslation();
  const texts = useMemo(() => cardTexts(t), [t]);
  const describedBy = useId();
  const shared = useMemo(() => ({ store, describedBy }), [store, describedBy]);
  return (
    <CardTextsContext.Provider value={texts}>
      <CardDragContext.Provider value={shared}>
        <div className="relative min-h-0 flex-1">
          <ScrollArrows {...arrows} />
          <div
            ref={rowRef}
            className="flex h-full snap-x snap-mandatory gap-4 overflow-x-auto scrollbar-hide md:snap-none"
            data-testid="board-columns"
            // Markers for the benchmarks: every column shows its first screenful; every card is drawn.
            data-board-complete={complete ? "" : undefined}
            data-board-all={complete && cardLimit === null ? "" : undefined}
            onPointerDown={onPointerDown}
            onKeyDown={onKeyDown}
          >
            {views.map((view) => (
              <BoardColumnView
                key={view.column.id}
                column={view.column}
                tasks={view.tasks}
                cardLimit={cardLimit}
                totalTasks={view.total}
                isLoading={showPlaceholders}
                currentPage={view.page}
                onNextPage={pages.onNextPage}
                onPrevPage={pages.onPrevPage}
                hasNextPage={view.hasNextPage}
                isLoadingMore={
                  view.column.status_id !== null && pages.loadingMoreStatus === Number(view.column.status_id)
                }
                cardProps={cardProps}
                isTaskActive={isTaskActive}
              />
            ))}
          </div>
          {activeIssue ? (
            // Fixed over the page, moved by its style alone as the pointer goes; the tilt is the inner one's.
            <div ref={setCopy} className="pointer-events-none fixed z-[999]">
              <div className="dragging-overlay-wrapper">
                <TaskCard
                  task={activeIssue}
                  statuses={statuses}
                  priorityColors={priorityColors}
                  isTimerActive={isTaskActive(activeIssue.id)}
                  isOverlay
                />
              </div>
            </div>
          ) : null}
          <div id={describedBy} hidden>
            {t("a11y_board.drag_instructions")}
          </div>
          <div ref={setLive} role="status" aria-live="assertive" aria-atomic="true" className="sr-only" />
        </div>
      </CardDragContext.Provider>
    </CardTextsContext.Provider>
  );
}
