import { useCallback, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useRedmine, type FilterData, type NavEntry, type Settings } from "../data/useRedmine";
import { useTranslation } from "../i18n";
import { LoadFailed, OnceOpened, TooltipProvider } from "../kit";
import { BoardToolbar } from "./BoardToolbar";
import {
  EMPTY_FILTERS,
  columnViews,
  isSearchActive,
  levelValue,
  orderKey,
  orphanCount,
  visibleIssues,
  withHeldChildren,
  type ColumnView,
} from "./boardLogic";
import type { EditingColumn } from "./ColumnEditor";
import { ColumnNav } from "./ColumnNav";
import { BoardColumnsRow } from "./BoardColumnsRow";
import { FilterPanel, useFilterSetters } from "./FilterPanel";
import { ColumnEditorDialog, IssueDetailDialog } from "./seams";
import { useBoardColumns } from "./useBoardColumns";
import { useBoardDrag } from "./useBoardDrag";
import { useBoardIssues } from "./useBoardIssues";
import { useBoardLoad } from "./useBoardLoad";
import { useBoardOptions } from "./useBoardOptions";
import { useBoardSearch } from "./useBoardSearch";
import { useColumnPages } from "./useColumnPages";
import { useColumnScroller } from "./useColumnScroller";
import { useCardStatusChange, useIssueMoves } from "./useIssueMoves";
import { useCardCallbacks } from "./useCardCallbacks";
import { useColumnEditor, useSavedViews } from "./useBoardEditors";
import { useLatest } from "./useLatest";

/** What the board needs of a task to start its timer. */
export interface TimerTaskLike {
  id: number;
  subject: string;
}

/** The timers object; any member may be missing while timers are not available. */
export interface BoardTimer {
  startTimer?(task: TimerTaskLike): void;
  startTimerExclusive?(task: TimerTaskLike): void;
  isTaskActive?(taskId: number): boolean;
}

export interface BoardViewProps {
  projectId?: number;
  timer?: BoardTimer | null;
  onCreateSubtask: (parent: NavEntry) => void;
  onCreateTask: () => void;
  refreshKey: number;
  navStack: NavEntry[];
  setNavStack: (stack: NavEntry[]) => void;
  appConfig?: Settings | null;
  /** Told why a load failed, with the refresh key it was started under. */
  onLoadFailed?: (message: string, refreshKey: number) => void;
}

export function BoardView({
  projectId,
  timer,
  onCreateSubtask,
  onCreateTask,
  refreshKey,
  navStack,
  setNavStack,
  appConfig,
  onLoadFailed,
}: BoardViewProps) {
  const { t } = useTranslation();
  const redmine = useRedmine();
  const settings = appConfig ?? redmine.config;
  const subtaskMode = Boolean(settings?.show_subtasks_in_tabrivo);
  const lastEntry = navStack.length > 0 ? navStack[navStack.length - 1] : null;
  const level = levelValue(subtaskMode, navStack);
  const projectKey = projectId === undefined || projectId === null ? null : String(projectId);

  const [activeFilters, setActiveFilters] = useState<FilterData>(EMPTY_FILTERS);
  const [showFilters, setShowFilters] = useState(false);
  const [detailIssueId, setDetailIssueId] = useState<number | null>(null);

  const held = useBoardIssues(projectKey);
  const columns = useBoardColumns();
  const options = useBoardOptions();
  const search = useBoardSearch(redmine.searchIssuesGlobal, projectKey, held.issues, redmine.isRedmineReady);
  const { searchText } = search;
  const searching = isSearchActive(searchText);
  const sourceRef = useLatest({
    api: redmine,
    settings,
    projectKey,
    level,
    searchText,
    navStack,
    subtaskMode,
    timer,
  });
  const viewsRef = useRef<ColumnView<EditingColumn>[]>([]);
  const pages = useColumnPages(held, columns, sourceRef, viewsRef);
  const { reload, failure } = useBoardLoad(
    sourceRef,
    {
      issues: held,
      columns,
      options,
      afterLoad: pages.afterLoad,
      onFailed: (message) => onLoadFailed?.(message, refreshKey),
    },
    {
      projectKey,
      refreshKey,
      settings,
      ready: redmine.isRedmineReady,
      subtaskMode,
      lastEntryId: lastEntry?.id ?? null,
      searchText,
    },
  );
  const moves = useIssueMoves(held, columns, sourceRef);
  const editor = useColumnEditor(redmine, columns);
  const editorOpenRef = useLatest(editor.open);
  const drag = useBoardDrag(
    held,
    columns,
    moves.move,
    useCallback(() => editorOpenRef.current, [editorOpenRef]),
    useCallback(
      (id: number, column: EditingColumn) => t("tabrivo.move_success", { id, column: column.title ?? "" }),
      [t],
    ),
  );
  const scroller = useColumnScroller(columns.boardColumns.length);

  const displayed = useMemo(
    () =>
      withHeldChildren(
        visibleIssues({
          boardIssues: held.issues,
          searchResults: search.searchResults,
          searching,
          subtaskMode,
          navStack,
          filters: activeFilters,
        }),
        held.issues,
      ),
    [held.issues, search.searchResults, searching, subtaskMode, navStack, activeFilters],
  );
  const views = useMemo(
    () => columnViews(columns.boardColumns, displayed, pages.pageState, columns.counts, searching),
    [columns.boardColumns, displayed, pages.pageState, columns.counts, searching],
  );
  useLayoutEffect(() => {
    viewsRef.current = views;
  }, [views]);
  const orphans = useMemo(
    () => orphanCount(displayed, columns.boardColumns),
    [displayed, columns.boardColumns],
  );
  // Every column holds its cards and knows its count: the marker the window benchmarks wait for.
  const complete =
    projectKey !== null &&
    held.landedKey === orderKey(projectKey, level) &&
    views.length > 0 &&
    views.every((view) => view.column.status_id === null || view.total !== "?");
  const activeIssue = useMemo(
    () => (drag.activeDragId === null ? null : (held.issues.find((i) => i.id === drag.activeDragId) ?? null)),
    [drag.activeDragId, held.issues],
  );

  const changeStatus = useCardStatusChange(moves.changeStatus);
  const { cardProps, isTaskActive, startTimer } = useCardCallbacks(
    options,
    held,
    sourceRef,
    changeStatus,
    setNavStack,
    setDetailIssueId,
    timer,
  );

  const setFilter = useFilterSetters(setActiveFilters);
  const savedViews = useSavedViews(redmine, options, activeFilters, reload);

  const onSearchChange = (text: string) => {
    search.onTextChange(text);
    if (text === "" || isSearchActive(text)) pages.backToFirstPages();
  };

  return (
    <TooltipProvider>
      <div className="flex h-full min-h-0 flex-col gap-3 p-3 md:p-6" data-testid="board">
        <BoardToolbar
          navStack={navStack}
          setNavStack={setNavStack}
          searchText={searchText}
          onSearchChange={onSearchChange}
          isSearching={search.isSearching}
          orphans={orphans}
          showFilters={showFilters}
          onToggleFilters={() => setShowFilters((s) => !s)}
          onOpenColumnEditor={() => editor.setOpen(true)}
          onAdd={() => (lastEntry ? onCreateSubtask(lastEntry) : onCreateTask())}
        >
          <FilterPanel
            open={showFilters}
            filters={activeFilters}
            options={{
              assigned_to: options.users,
              priority: options.priorities,
              category: options.categories,
            }}
            setFilter={setFilter}
            onFiltersChange={setActiveFilters}
            savedViews={options.savedViews}
            onSaveView={savedViews.saveView}
            onDeleteView={savedViews.deleteView}
          />
        </BoardToolbar>
        {failure !== null && (
          <LoadFailed
            title={t("a11y_board.board_failed")}
            message={failure}
            retryLabel={t("a11y_board.retry")}
            onRetry={reload}
            data-testid="board-error"
          />
        )}
        <ColumnNav
          columns={columns.boardColumns}
          currentIndex={scroller.currentColumnIndex}
          onGoTo={scroller.scrollToColumn}
        />
        <BoardColumnsRow
          views={views}
          complete={complete}
          drag={drag}
          pages={pages}
          rowRef={scroller.rowRef}
          arrows={{
            rowRef: scroller.rowRef,
            columnCount: columns.boardColumns.length,
            onStep: scroller.scrollStep,
          }}
          showPlaceholders={redmine.loading && failure === null && held.issues.length === 0}
          cardProps={cardProps}
          isTaskActive={isTaskActive}
          activeIssue={activeIssue}
          statuses={options.statuses}
          priorityColors={options.priorityColors}
        />
      </div>

      <OnceOpened open={detailIssueId !== null}>
        <IssueDetailDialog
          issueId={detailIssueId}
          open={detailIssueId !== null}
          onOpenChange={(open) => !open && setDetailIssueId(null)}
          onStartTimer={startTimer}
          onNavigate={setDetailIssueId}
        />
      </OnceOpened>
      <OnceOpened open={editor.open}>
        <ColumnEditorDialog
          open={editor.open}
          onOpenChange={editor.setOpen}
          statuses={options.statuses}
          editingColumns={columns.editingColumns}
          setEditingColumns={columns.setEditingColumns}
          onSave={editor.save}
          saving={editor.saving}
        />
      </OnceOpened>
    </TooltipProvider>
  );
}
