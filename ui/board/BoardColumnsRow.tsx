import type { RefObject } from "react";
import { DndContext, DragOverlay, closestCorners } from "@dnd-kit/core";
import type { NameId, PriorityColors } from "../data/types";
import { BoardColumnView, type CardSharedProps } from "./BoardColumnView";
import type { BoardIssue, ColumnView } from "./boardLogic";
import type { EditingColumn } from "./ColumnEditor";
import { ScrollArrows, type ScrollArrowsProps } from "./ColumnNav";
import { TaskCard } from "./TaskCard";
import type { useBoardDrag } from "./useBoardDrag";
import type { useColumnPages } from "./useColumnPages";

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
  return (
    <div className="relative min-h-0 flex-1">
      <ScrollArrows {...arrows} />
      <DndContext
        sensors={drag.sensors}
        collisionDetection={closestCorners}
        onDragStart={drag.onDragStart}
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
  );
}
