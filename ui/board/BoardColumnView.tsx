import { memo } from "react";
import { ChevronLeft, ChevronRight, Loader2 } from "lucide-react";
import { useTranslation } from "../i18n";
import { Badge, Button, Skeleton } from "../kit";
import type { BoardIssue, ColumnLike } from "./boardLogic";
import { TaskCard, type TaskCardProps } from "./TaskCard";

/** What every card of the board shares; each member must keep its identity between renders. */
export type CardSharedProps = Omit<TaskCardProps, "task" | "isTimerActive" | "isOverlay">;

export interface BoardColumnViewProps {
  column: ColumnLike;
  tasks: BoardIssue[];
  /** Draw only the first this many cards (null: all). */
  cardLimit: number | null;
  totalTasks: number | "?";
  cardProps: CardSharedProps;
  isTaskActive: (taskId: number) => boolean;
  isLoading: boolean;
  currentPage: number;
  onNextPage: (column: ColumnLike) => void;
  onPrevPage: (column: ColumnLike) => void;
  hasNextPage: boolean;
  isLoadingMore: boolean;
}

/**
 * Props equal member by member, the page's cards element by element: the board lays its columns out
 * anew on every change, and a column whose cards are the same records need not render again.
 */
export function sameColumnProps(a: BoardColumnViewProps, b: BoardColumnViewProps): boolean {
  for (const key of Object.keys(a) as (keyof BoardColumnViewProps)[]) {
    if (key === "tasks") continue;
    if (a[key] !== b[key]) return false;
  }
  return a.tasks.length === b.tasks.length && a.tasks.every((task, i) => task === b.tasks[i]);
}

export const BoardColumnView = memo(function BoardColumnView({
  column,
  tasks,
  cardLimit,
  totalTasks,
  cardProps,
  isTaskActive,
  isLoading,
  currentPage,
  onNextPage,
  onPrevPage,
  hasNextPage,
  isLoadingMore,
}: BoardColumnViewProps) {
  const { t } = useTranslation();

  return (
    <section
      className="flex h-full w-[85vw] shrink-0 snap-center flex-col rounded-2xl border border-border bg-muted/40 md:w-[320px] lg:w-[350px]"
      data-testid={`column-${column.id}`}
      data-status-id={column.status_id ?? ""}
      aria-label={column.title}
    >
      <header className="flex items-center gap-2 px-4 pt-3 pb-2">
        <span className="size-2 rounded-full bg-primary" />
        <h3 className="min-w-0 flex-1 truncate text-sm font-bold" data-testid="column-title">
          {column.title}
        </h3>
        <Badge variant="secondary" className="tabular-nums" data-testid="column-count">
          {totalTasks}
        </Badge>
      </header>
      {/* Untinted under a dragged card: a tint repaints the whole area at each crossing. */}
      <div
        className="flex min-h-[200px] flex-1 flex-col gap-2 overflow-y-auto px-3 py-1"
        data-testid="column-cards"
      >
        {isLoading
          ? [0, 1, 2].map((i) => <Skeleton key={i} className="h-24 w-full rounded-xl" />)
          : (cardLimit === null ? tasks : tasks.slice(0, cardLimit)).map((task) => (
              <TaskCard key={task.id} task={task} isTimerActive={isTaskActive(task.id)} {...cardProps} />
            ))}
      </div>
      <footer className="flex items-center justify-between gap-2 px-3 py-2">
        <Button
          variant="ghost"
          size="icon"
          className="size-8"
          disabled={currentPage <= 1 || isLoadingMore}
          onClick={() => onPrevPage(column)}
          aria-label={t("a11y_board.previous_page")}
          data-testid="prev-page"
        >
          <ChevronLeft />
        </Button>
        <span className="text-xs font-semibold text-muted-foreground" data-testid="page-label">
          {t("common.page", { defaultValue: "Pág" })} {currentPage}
        </span>
        <Button
          variant="ghost"
          size="icon"
          className="size-8"
          disabled={!hasNextPage || isLoadingMore}
          onClick={() => onNextPage(column)}
          aria-label={t("a11y_board.next_page")}
          data-testid="next-page"
        >
          {isLoadingMore ? <Loader2 className="animate-spin" /> : <ChevronRight />}
        </Button>
      </footer>
    </section>
  );
}, sameColumnProps);
