import { useMemo, type RefObject } from "react";
import { DndContext, DragOverlay, type Announcements } from "@dnd-kit/core";
import type { NameId, PriorityColors } from "../data/types";
import { useTranslation } from "../i18n";
import { BoardColumnView, type CardSharedProps } from "./BoardColumnView";
import type { BoardIssue, ColumnView } from "./boardLogic";
import type { EditingColumn } from "./ColumnEditor";
import { ScrollArrows, type ScrollArrowsProps } from "./ColumnNav";
import { columnFirstCorners } from "./dragSensors";
import { CardTextsContext, TaskCard, cardTexts } from "./TaskCard";
import type { useBoardDrag } from "./useBoardDrag";
import type { useColumnPages } from "./useColumnPages";
import { useKeepCardFocus } from "./useKeepCardFocus";

export interface BoardColumnsRowProps {
  views: ColumnView<EditingColumn>[];
  /** Every column holds its cards and counter (a marker for the benchmarks). */
  complete: boolean;
  drag: ReturnType<typeof useBoardDrag>;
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
  const accessibility = useDragAnnouncements(views);
  const noteDragStart = useKeepCardFocus(rowRef);
  const { t } = useTranslation();
  const texts = useMemo(() => cardTexts(t), [t]);
  return (
    <CardTextsContext.Provider value={texts}>
      <div className="relative min-h-0 flex-1">
        <ScrollArrows {...arrows} />
        <DndContext
          sensors={drag.sensors}
          accessibility={accessibility}
          collisionDetection={columnFirstCorners}
          onDragStart={(event) => {
            noteDragStart(event);
            drag.onDragStart(event);
          }}
          onDragOver={drag.onDragOver}
          onDragEnd={drag.onDragEnd}
          onDragCancel={drag.onDragCancel}
        >
          <div
            ref={rowRef}
            className="flex h-full snap-x snap-mandatory gap-4 overflow-x-auto scrollbar-hide md:snap-none"
            data-testid="board-columns"
            data-board-complete={complete ? "" : undefined}
          >
            {views.map((view) => (
              <BoardColumnView
                key={view.column.id}
                column={view.column}
                tasks={view.tasks}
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
          <DragOverlay dropAnimation={null}>
            {activeIssue ? (
              <div className="dragging-overlay-wrapper w-[85vw] md:w-80">
                <TaskCard
                  task={activeIssue}
                  statuses={statuses}
                  priorityColors={priorityColors}
                  isTimerActive={isTaskActive(activeIssue.id)}
                  isOverlay
                />
              </div>
            ) : null}
          </DragOverlay>
        </DndContext>
      </div>
    </CardTextsContext.Provider>
  );
}

/** What a screen reader hears while a card is moved, in the interface language. */
function useDragAnnouncements(views: ColumnView<EditingColumn>[]) {
  const { t } = useTranslation();
  return useMemo(() => {
    const columnOf = (id: string | number | undefined): string | null => {
      if (id === undefined) return null;
      const view = views.find((v) => v.column.id === id || v.tasks.some((task) => task.id === id));
      return view ? view.column.title : null;
    };
    const where = (
      active: string | number,
      over: string | number | undefined,
      key: "drag_over" | "drag_end",
    ) => {
      const column = columnOf(over);
      return column === null
        ? t("a11y_board.drag_outside", { id: active })
        : t(`a11y_board.${key}`, { id: active, column });
    };
    const announcements: Announcements = {
      onDragStart: ({ active }) => t("a11y_board.drag_start", { id: active.id }),
      onDragOver: ({ active, over }) => where(active.id, over?.id, "drag_over"),
      onDragEnd: ({ active, over }) => where(active.id, over?.id, "drag_end"),
      onDragCancel: ({ active }) => t("a11y_board.drag_cancel", { id: active.id }),
    };
    return { announcements, screenReaderInstructions: { draggable: t("a11y_board.drag_instructions") } };
  }, [t, views]);
}
