import { Fragment, useCallback, useEffect, useMemo, useRef, useState } from "react";
import {
  DndContext,
  DragOverlay,
  closestCorners,
  type DragEndEvent,
  type DragOverEvent,
  type DragStartEvent,
  type Over,
} from "@dnd-kit/core";
import {
  Bookmark,
  Check,
  ChevronLeft,
  ChevronRight,
  Filter,
  Flag,
  House,
  Loader2,
  Plus,
  Search,
  SlidersHorizontal,
  Tag,
  TriangleAlert,
  User as UserIcon,
  X,
  type LucideIcon,
} from "lucide-react";
import {
  useRedmine,
  type FilterData,
  type NameId,
  type NavEntry,
  type PriorityColors,
  type SavedFilter,
  type Settings,
  type User,
} from "../data/useRedmine";
import { useTranslation } from "../i18n";
import { Badge, Button, Card, Input, TooltipProvider, cn, toast } from "../kit";
import { BoardColumnView, type CardSharedProps } from "./BoardColumnView";
import {
  EMPTY_FILTERS,
  FILTER_KEYS,
  INITIAL_LIMIT,
  LatestOnly,
  LocalChanges,
  PAGE_SIZE,
  POLL_INTERVAL_MS,
  POLL_LIMIT,
  SCROLL_SETTLE_MS,
  SEARCH_DELAY_MS,
  appendPage,
  applyStatus,
  bumpCounts,
  columnViews,
  countOfStatus,
  ensurePages,
  filterFromSaved,
  hasAnyFilter,
  hitsToIssues,
  isSearchActive,
  levelValue,
  mergePoll,
  moveToCard,
  moveToColumnEnd,
  moveToStatus,
  needsFetchForNextPage,
  orderKey,
  orphanCount,
  pageOf,
  pagesAfterLoad,
  protectLocalChanges,
  readStoredOrder,
  resetPages,
  restoreIssue,
  revertStatus,
  sortByStoredOrder,
  visibleIssues,
  type BoardIssue,
  type ColumnCounts,
  type ColumnView,
  type PageState,
} from "./boardLogic";
import { Collapse } from "./Collapse";
import { ColumnEditorDialog, type EditingColumn } from "./ColumnEditor";
import { useDragSensors } from "./dragSensors";
import { MultiSelectFilter, type FilterOption } from "./MultiSelectFilter";
import { IssueDetailDialog } from "./seams";
import { TaskCard } from "./TaskCard";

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
}

type FilterKey = (typeof FILTER_KEYS)[number];

/** The filter menus, in the order they stand. */
const FILTER_FIELDS: { key: FilterKey; label: string; icon: LucideIcon }[] = [
  { key: "assigned_to", label: "common.assigned", icon: UserIcon },
  { key: "priority", label: "common.priority", icon: Flag },
  { key: "category", label: "common.category", icon: Tag },
];

const NARROW_COLUMN_SHARE = 0.85;
const COLUMN_GAP_PX = 16;
const ARROW_SCROLL_PX = 340;

const errorMessage = (error: unknown, fallback: string) =>
  error instanceof Error && error.message ? error.message : fallback;

export function BoardView({
  projectId,
  timer,
  onCreateSubtask,
  onCreateTask,
  refreshKey,
  navStack,
  setNavStack,
  appConfig,
}: BoardViewProps) {
  const { t } = useTranslation();
  const redmine = useRedmine();
  const { config, isRedmineReady, loading } = redmine;
  const settings = appConfig ?? config;
  const subtaskMode = Boolean(settings?.show_subtasks_in_tabrivo);
  const lastEntry = navStack.length > 0 ? navStack[navStack.length - 1] : null;
  const lastEntryId = lastEntry?.id ?? null;
  const level = levelValue(subtaskMode, navStack);
  const projectKey = projectId === undefined || projectId === null ? null : String(projectId);

  const [boardIssues, setBoardIssues] = useState<BoardIssue[]>([]);
  const [searchResults, setSearchResults] = useState<BoardIssue[]>([]);
  const [isSearching, setIsSearching] = useState(false);
  const [searchText, setSearchText] = useState("");
  const [boardColumns, setBoardColumns] = useState<EditingColumn[]>([]);
  const [editingColumns, setEditingColumns] = useState<EditingColumn[]>([]);
  const [statuses, setStatuses] = useState<NameId[]>([]);
  const [priorities, setPriorities] = useState<NameId[]>([]);
  const [users, setUsers] = useState<User[]>([]);
  const [categories, setCategories] = useState<NameId[]>([]);
  const [priorityColors, setPriorityColors] = useState<PriorityColors>({});
  const [savedViews, setSavedViews] = useState<SavedFilter[]>([]);
  const [activeFilters, setActiveFilters] = useState<FilterData>(EMPTY_FILTERS);
  const [pageState, setPageState] = useState<PageState>({});
  const [columnCounts, setColumnCounts] = useState<ColumnCounts>({});
  const [loadingMoreStatus, setLoadingMoreStatus] = useState<number | null>(null);
  const [activeDragId, setActiveDragId] = useState<number | null>(null);
  const [detailIssueId, setDetailIssueId] = useState<number | null>(null);
  const [showFilters, setShowFilters] = useState(false);
  const [isNamingView, setIsNamingView] = useState(false);
  const [isColumnEditorOpen, setIsColumnEditorOpen] = useState(false);
  const [savingColumns, setSavingColumns] = useState(false);
  const [viewName, setViewName] = useState("");
  const [canScrollLeft, setCanScrollLeft] = useState(false);
  const [canScrollRight, setCanScrollRight] = useState(false);
  const [currentColumnIndex, setCurrentColumnIndex] = useState(0);
  /** The stored-order key whose first issue page is on the board (benchmarks wait for it). */
  const [landedKey, setLandedKey] = useState<string | null>(null);

  // The held list is read and written synchronously by the drag handlers, so it lives in a ref
  // that every change goes through; the state copy drives rendering.
  const issuesRef = useRef<BoardIssue[]>([]);
  const commitIssues = useCallback((next: BoardIssue[]) => {
    issuesRef.current = next;
    setBoardIssues(next);
  }, []);
  /** The stored-order key of the project and level the held list was loaded for. */
  const loadedKeyRef = useRef<string | null>(null);
  const loads = useRef(new LatestOnly()).current;
  const polls = useRef(new LatestOnly()).current;
  const searches = useRef(new LatestOnly()).current;
  const changes = useRef(new LocalChanges()).current;
  const dragOrigin = useRef<{ id: number; status: number; before: BoardIssue[] } | null>(null);
  const scrollRef = useRef<HTMLDivElement | null>(null);

  // Latest values for the stable callbacks handed to columns and cards.
  const latest = useRef({ redmine, projectKey, level, settings, subtaskMode, navStack, timer, boardColumns });
  latest.current = { redmine, projectKey, level, settings, subtaskMode, navStack, timer, boardColumns };

  const loadBoard = useCallback(() => {
    const { redmine: api, projectKey: project, level: lvl, settings: cfg } = latest.current;
    if (!cfg || !project || !api.isRedmineReady) return;
    const ticket = loads.next();
    polls.cancel();
    const key = orderKey(project, lvl);
    if (loadedKeyRef.current !== key) setColumnCounts({});
    const stamp = changes.stamp();
    const current = () => loads.isCurrent(ticket);
    const logFailure = (error: unknown) => console.error("Board load failed:", error);

    // The issue page goes first: the native side serves Redmine requests in the order they are sent.
    void api.getWithCache<{ issues?: BoardIssue[] }>(
      "get_issues",
      { projectId: project, parentId: lvl, limit: INITIAL_LIMIT, offset: 0 },
      (page) => {
        if (!current()) return;
        const issues = page.issues ?? [];
        const sorted = sortByStoredOrder(issues, readStoredOrder(localStorage, key));
        loadedKeyRef.current = key;
        setLandedKey(key);
        commitIssues(protectLocalChanges(sorted, issuesRef.current, (id) => changes.isNewer(id, stamp)));
        setPageState((state) => pagesAfterLoad(state, issues.length === INITIAL_LIMIT));
      },
    );

    api.getStatuses().then((r) => current() && setStatuses(r ?? []), logFailure);
    api.getPriorities().then((r) => current() && setPriorities(r ?? []), logFailure);
    api.getUsers().then((r) => current() && setUsers(r ?? []), logFailure);
    api.getPriorityColors().then((r) => current() && setPriorityColors(r ?? {}), logFailure);
    api.getSavedFilters().then((r) => current() && setSavedViews(r ?? []), logFailure);
    api
      .getProjectDetails(project)
      .then((r) => current() && setCategories(r?.issue_categories ?? []), logFailure);

    api.getColumns().then((reply) => {
      if (!current()) return;
      const columns = reply ?? [];
      setBoardColumns(columns);
      setEditingColumns(columns);
      for (const column of columns) {
        if (column.status_id === null) continue;
        const statusKey = String(column.status_id);
        api.getIssues(project, statusKey, lvl, 1, 0).then(
          (r) => current() && r && setColumnCounts((counts) => ({ ...counts, [statusKey]: r.total_count })),
          () => {},
        );
      }
    }, logFailure);
  }, [changes, commitIssues, loads, polls]);

  useEffect(() => {
    loadBoard();
  }, [loadBoard, projectKey, refreshKey, settings, isRedmineReady, subtaskMode, lastEntryId]);

  // Poll: merge the newest issues without re-sorting, only while no search text is typed.
  useEffect(() => {
    const handle = setInterval(() => {
      const { redmine: api, projectKey: project, level: lvl, settings: cfg } = latest.current;
      if (!cfg || !api.isRedmineReady || !project || searchText !== "") return;
      if (loadedKeyRef.current !== orderKey(project, lvl)) return;
      const ticket = polls.next();
      const stamp = changes.stamp();
      void api.getWithCache<{ issues?: BoardIssue[] }>(
        "get_issues",
        { projectId: project, parentId: lvl, limit: POLL_LIMIT, offset: 0 },
        (page) => {
          if (!polls.isCurrent(ticket)) return;
          commitIssues(mergePoll(issuesRef.current, page.issues ?? [], (id) => changes.isNewer(id, stamp)));
        },
      );
    }, POLL_INTERVAL_MS);
    return () => clearInterval(handle);
  }, [
    projectKey,
    refreshKey,
    settings,
    isRedmineReady,
    subtaskMode,
    lastEntryId,
    searchText,
    changes,
    commitIssues,
    polls,
  ]);

  // Search: 500 ms after the last change; a newer change drops both the pending and the in-flight one.
  const searchIssuesGlobal = redmine.searchIssuesGlobal;
  useEffect(() => {
    searches.cancel();
    if (!isSearchActive(searchText)) {
      setSearchResults((r) => (r.length ? [] : r));
      setIsSearching(false);
      return;
    }
    setIsSearching(true);
    const ticket = searches.next();
    const handle = setTimeout(() => {
      searchIssuesGlobal(searchText, projectKey)
        .then((hits) => {
          if (searches.isCurrent(ticket)) setSearchResults(hitsToIssues(hits ?? [], issuesRef.current));
        })
        .catch((error: unknown) => console.error("Search failed:", error))
        .finally(() => {
          if (searches.isCurrent(ticket)) setIsSearching(false);
        });
    }, SEARCH_DELAY_MS);
    return () => clearTimeout(handle);
  }, [searchText, projectKey, boardIssues, isRedmineReady, searchIssuesGlobal, searches]);

  useEffect(() => {
    if (searchText === "" || isSearchActive(searchText)) setPageState(resetPages);
  }, [searchText]);

  useEffect(() => setPageState((state) => ensurePages(state, boardColumns)), [boardColumns]);

  // The order of the held list is remembered for its project and level.
  useEffect(() => {
    const key = loadedKeyRef.current;
    if (boardIssues.length === 0 || !projectKey || !key) return;
    try {
      localStorage.setItem(key, JSON.stringify(boardIssues.map((issue) => issue.id)));
    } catch (error) {
      console.warn("Could not store the card order:", error);
    }
  }, [boardIssues, projectKey]);

  const searching = isSearchActive(searchText);
  const displayed = useMemo(
    () =>
      visibleIssues({
        boardIssues,
        searchResults,
        searchText,
        subtaskMode,
        navStack,
        filters: activeFilters,
      }),
    // Only whether a search is active matters here, not every keystroke.
    [boardIssues, searchResults, searching, subtaskMode, lastEntryId, activeFilters],
  );
  const rawViews = useMemo(
    () => columnViews(boardColumns, displayed, pageState, columnCounts, searching),
    [boardColumns, displayed, pageState, columnCounts, searching],
  );
  const views = useStablePages(rawViews);
  const viewsRef = useRef(views);
  viewsRef.current = views;
  const pageStateRef = useRef(pageState);
  pageStateRef.current = pageState;
  const orphans = useMemo(() => orphanCount(displayed, boardColumns), [displayed, boardColumns]);
  const activeIssue = useMemo(
    () => (activeDragId === null ? null : (boardIssues.find((i) => i.id === activeDragId) ?? null)),
    [activeDragId, boardIssues],
  );

  // ---- status changes -------------------------------------------------------------------------

  const changeIssueStatus = useCallback(
    (issueId: number, statusId: number) => {
      const before = issuesRef.current;
      const held = before.find((i) => i.id === issueId);
      const asChild = before.flatMap((i) => i.children ?? []).find((c) => c.id === issueId);
      const former = (held ?? asChild)?.status?.id;
      commitIssues(applyStatus(before, issueId, statusId));
      changes.begin(issueId);
      latest.current.redmine
        .updateIssueStatus(issueId, statusId)
        .then(() => {
          toast.success(t("common.success"));
          setColumnCounts((counts) => bumpCounts(counts, former, statusId));
        })
        .catch((error: unknown) => {
          commitIssues(revertStatus(issuesRef.current, before, issueId));
          toast.error(errorMessage(error, t("common.error")));
        })
        .finally(() => changes.end(issueId));
    },
    [changes, commitIssues, t],
  );

  // ---- drag and drop --------------------------------------------------------------------------

  const sensors = useDragSensors();
  const editorOpenRef = useRef(isColumnEditorOpen);
  editorOpenRef.current = isColumnEditorOpen;

  const heldIssue = (id: number) => issuesRef.current.find((issue) => issue.id === id);

  /** The column a drop target belongs to: the column itself, or the column of the card's status. */
  const columnOfTarget = useCallback((over: Over): EditingColumn | undefined => {
    const columns = latest.current.boardColumns;
    if (typeof over.id === "string") return columns.find((c) => c.id === over.id);
    const dataTask = (over.data.current as { task?: BoardIssue } | undefined)?.task;
    const status = (heldIssue(Number(over.id)) ?? dataTask)?.status?.id;
    if (status === undefined || status === null) return undefined;
    return columns.find((c) => c.status_id !== null && Number(c.status_id) === Number(status));
  }, []);

  const onDragStart = useCallback(
    ({ active }: DragStartEvent) => {
      if (editorOpenRef.current) return;
      const id = Number(active.id);
      const issue = heldIssue(id);
      if (!issue) return;
      setActiveDragId(id);
      dragOrigin.current = { id, status: Number(issue.status?.id), before: issuesRef.current };
      // Polls answered during the drag must not pull the card back.
      changes.begin(id);
    },
    [changes],
  );

  const onDragOver = useCallback(
    ({ active, over }: DragOverEvent) => {
      if (editorOpenRef.current || !over || over.id === active.id || !dragOrigin.current) return;
      const id = Number(active.id);
      const issue = heldIssue(id);
      if (!issue) return;
      const column = columnOfTarget(over);
      if (!column || column.status_id === null) return;
      const target = Number(column.status_id);
      const onColumn = typeof over.id === "string";
      const list = issuesRef.current;
      if (Number(issue.status?.id) !== target) {
        commitIssues(moveToStatus(list, id, target, onColumn ? null : Number(over.id)));
      } else if (!onColumn) {
        const next = moveToCard(list, id, Number(over.id));
        if (next !== list) commitIssues(next);
      }
    },
    [columnOfTarget, commitIssues],
  );

  const endDrag = useCallback(
    (restore: boolean) => {
      const origin = dragOrigin.current;
      dragOrigin.current = null;
      setActiveDragId(null);
      if (!origin) return null;
      if (restore) commitIssues(restoreIssue(issuesRef.current, origin.before, origin.id));
      return origin;
    },
    [commitIssues],
  );

  const onDragCancel = useCallback(() => {
    const origin = endDrag(true);
    if (origin) changes.end(origin.id);
  }, [changes, endDrag]);

  const onDragEnd = useCallback(
    ({ active, over }: DragEndEvent) => {
      if (editorOpenRef.current) {
        setActiveDragId(null);
        return;
      }
      const column = over ? columnOfTarget(over) : undefined;
      // A drop outside every column puts the card back where the drag began.
      if (!over || !column || column.status_id === null) {
        onDragCancel();
        return;
      }
      const origin = endDrag(false);
      if (!origin) return;
      const id = origin.id;
      const onSelf = over.id === active.id;
      const onColumn = typeof over.id === "string";
      const target = Number(column.status_id);
      const list = issuesRef.current;
      if (target === origin.status) {
        if (!onSelf && !onColumn) commitIssues(moveToCard(list, id, Number(over.id)));
        changes.end(id);
        return;
      }
      if (onSelf) commitIssues(applyStatus(list, id, target));
      else if (onColumn) commitIssues(moveToColumnEnd(list, id, target));
      else commitIssues(moveToStatus(list, id, target, Number(over.id)));
      const title = column.title ?? "";
      latest.current.redmine
        .updateIssueStatus(id, target)
        .then(() => {
          toast.success(t("tabrivo.move_success", { id, column: title }));
          setColumnCounts((counts) => bumpCounts(counts, origin.status, target));
        })
        .catch((error: unknown) => {
          commitIssues(restoreIssue(issuesRef.current, origin.before, id));
          toast.error(errorMessage(error, t("common.error")));
        })
        .finally(() => changes.end(id));
    },
    [changes, columnOfTarget, commitIssues, endDrag, onDragCancel, t],
  );

  // ---- pages ----------------------------------------------------------------------------------

  // Per status, the load a next-page request in flight belongs to. The disabled button alone cannot
  // stop a second request (another column's fetch takes over `loadingMoreStatus`), and a second one at
  // the same offset brings nothing new, which would end the column early.
  const pagesInFlight = useRef(new Map<number, number>()).current;
  const pageInFlight = useCallback(
    (statusId: number) => pagesInFlight.get(statusId) === loads.current(),
    [loads, pagesInFlight],
  );

  const loadMoreIssues = useCallback(
    async (statusId: number) => {
      const { redmine: api, projectKey: project, level: lvl } = latest.current;
      if (!api.isRedmineReady || !project || !pageOf(pageStateRef.current, statusId).hasMore) return;
      if (pageInFlight(statusId)) return;
      const ticket = loads.current();
      pagesInFlight.set(statusId, ticket);
      const key = String(statusId);
      const offset = countOfStatus(issuesRef.current, statusId);
      try {
        const page = await api.getIssues(project, key, lvl, PAGE_SIZE, offset);
        if (!loads.isCurrent(ticket)) return;
        const issues = page?.issues ?? [];
        if (issues.length === 0) {
          setPageState((state) => ({ ...state, [key]: { ...pageOf(state, statusId), hasMore: false } }));
          return;
        }
        const { issues: next, added } = appendPage(issuesRef.current, issues);
        commitIssues(next);
        setPageState((state) => ({
          ...state,
          [key]: { ...pageOf(state, statusId), hasMore: issues.length === PAGE_SIZE && added > 0 },
        }));
        setColumnCounts((counts) => ({ ...counts, [key]: page.total_count }));
      } catch (error) {
        console.error("Loading more issues failed:", error);
      } finally {
        if (pagesInFlight.get(statusId) === ticket) pagesInFlight.delete(statusId);
      }
    },
    [commitIssues, loads, pageInFlight, pagesInFlight],
  );

  const goToNextPage = useCallback(
    async (column: EditingColumn) => {
      const view = viewsRef.current.find((v) => v.column.id === column.id);
      if (!view || column.status_id === null) return;
      const statusId = Number(column.status_id);
      // This column's page is already turning.
      if (pageInFlight(statusId)) return;
      if (needsFetchForNextPage(view, pageStateRef.current, isSearchActive(searchTextRef.current))) {
        setLoadingMoreStatus(statusId);
        await loadMoreIssues(statusId);
        setLoadingMoreStatus((status) => (status === statusId ? null : status));
      }
      setPageState((state) => ({
        ...state,
        [String(statusId)]: { ...pageOf(state, statusId), page: view.page + 1 },
      }));
    },
    [loadMoreIssues, pageInFlight],
  );
  const onNextPage = useCallback((column: EditingColumn) => void goToNextPage(column), [goToNextPage]);

  const onPrevPage = useCallback((column: EditingColumn) => {
    if (column.status_id === null) return;
    const statusId = Number(column.status_id);
    setPageState((state) => {
      const entry = pageOf(state, statusId);
      return { ...state, [String(statusId)]: { ...entry, page: Math.max(1, entry.page - 1) } };
    });
  }, []);

  const searchTextRef = useRef(searchText);
  searchTextRef.current = searchText;

  // ---- card callbacks -------------------------------------------------------------------------

  const openDetail = useCallback((task: BoardIssue) => setDetailIssueId(task.id), []);
  const openSubtask = useCallback((childId: number) => setDetailIssueId(childId), []);
  const startTimer = useCallback(
    (task: TimerTaskLike) => latest.current.timer?.startTimerExclusive?.(task),
    [],
  );
  const enterTask = useCallback(
    (task: BoardIssue) => {
      const { subtaskMode: mode, navStack: stack } = latest.current;
      if (mode) setNavStack([...stack, { id: task.id, subject: task.subject }]);
      else setDetailIssueId(task.id);
    },
    [setNavStack],
  );
  const dropIssue = useCallback(
    (issueId: number) => commitIssues(issuesRef.current.filter((issue) => issue.id !== issueId)),
    [commitIssues],
  );
  // A new timer object means the timers changed, so the columns draw their cards again.
  const isTaskActive = useCallback(
    (id: number) => {
      try {
        return Boolean(timer?.isTaskActive?.(id));
      } catch {
        return false;
      }
    },
    [timer],
  );
  const cardProps = useMemo<CardSharedProps>(
    () => ({
      statuses,
      priorityColors,
      onClick: openDetail,
      onSubtaskClick: openSubtask,
      onStatusChange: changeIssueStatus,
      onStartTimer: startTimer,
      onStartSubtaskTimer: startTimer,
      onEnterTask: enterTask,
      onDelete: dropIssue,
    }),
    [statuses, priorityColors, openDetail, openSubtask, changeIssueStatus, startTimer, enterTask, dropIssue],
  );

  // ---- filters and saved views ----------------------------------------------------------------

  const setFilter = useMemo(
    () =>
      Object.fromEntries(
        FILTER_KEYS.map((key) => [
          key,
          (values: string[]) => setActiveFilters((f) => ({ ...f, [key]: values })),
        ]),
      ) as Record<FilterKey, (values: string[]) => void>,
    [],
  );
  const filterOptions: Record<FilterKey, readonly FilterOption[]> = {
    assigned_to: users,
    priority: priorities,
    category: categories,
  };

  const saveCurrentView = () => {
    if (viewName.trim() === "") return;
    redmine
      .saveFilter(viewName, activeFilters)
      .then(() => {
        toast.success(t("tabrivo.view_saved"));
        setIsNamingView(false);
        setViewName("");
        redmine.getSavedFilters().then(
          (r) => setSavedViews(r ?? []),
          (e: unknown) => console.error(e),
        );
      })
      .catch(() => toast.error(t("tabrivo.view_save_error")));
  };

  const deleteView = (id: number) => {
    redmine.deleteFilter(id).then(loadBoard, (e: unknown) => console.error("Deleting view failed:", e));
  };

  // ---- column editor --------------------------------------------------------------------------

  const saveColumnLayout = () => {
    const columns = editingColumns;
    setSavingColumns(true);
    redmine
      .saveColumns(columns)
      .then(() => {
        setBoardColumns(columns);
        setIsColumnEditorOpen(false);
        toast.success(t("common.success"));
      })
      .catch(() => toast.error(t("common.error")))
      .finally(() => setSavingColumns(false));
  };

  // ---- horizontal navigation ------------------------------------------------------------------

  const firstColumnWidth = () => {
    const row = scrollRef.current;
    const first = row?.firstElementChild as HTMLElement | null | undefined;
    return first?.offsetWidth || (row?.clientWidth ?? 0) * NARROW_COLUMN_SHARE;
  };

  useEffect(() => {
    const row = scrollRef.current;
    if (!row) return;
    let settle: ReturnType<typeof setTimeout> | null = null;
    const update = () => {
      setCanScrollLeft(row.scrollLeft > 1);
      setCanScrollRight(row.scrollLeft + row.clientWidth < row.scrollWidth - 1);
      if (settle) clearTimeout(settle);
      settle = setTimeout(() => {
        const width = firstColumnWidth();
        const index = width > 0 ? Math.round(row.scrollLeft / width) : 0;
        if (index >= 0 && index < row.childElementCount) setCurrentColumnIndex(index);
      }, SCROLL_SETTLE_MS);
    };
    update();
    row.addEventListener("scroll", update, { passive: true });
    window.addEventListener("resize", update);
    return () => {
      row.removeEventListener("scroll", update);
      window.removeEventListener("resize", update);
      if (settle) clearTimeout(settle);
    };
  }, [boardColumns.length]);

  const scrollToColumn = (index: number) => {
    scrollRef.current?.scrollTo({ left: index * (firstColumnWidth() + COLUMN_GAP_PX), behavior: "smooth" });
    setCurrentColumnIndex(index);
  };

  // ---- rendering ------------------------------------------------------------------------------

  const addLabel = lastEntry ? t("tabrivo.add_subtask") : t("tabrivo.add_task");
  const onAdd = () => (lastEntry ? onCreateSubtask(lastEntry) : onCreateTask());
  const showPlaceholders = loading && boardIssues.length === 0;
  // Every column holds its cards and knows its count: the marker the window benchmarks wait for.
  const complete =
    projectKey !== null &&
    landedKey === orderKey(projectKey, level) &&
    views.length > 0 &&
    views.every((view) => view.column.status_id === null || view.total !== "?");

  const searchBox = (
    <div className="relative w-full md:w-64 lg:w-72">
      <Search className="pointer-events-none absolute top-1/2 left-3 size-4 -translate-y-1/2 text-muted-foreground" />
      <Input
        value={searchText}
        onChange={(event) => setSearchText(event.target.value)}
        placeholder={t("tabrivo.search_placeholder")}
        className="h-9 pr-9 pl-9"
        data-testid="board-search"
      />
      {isSearching && (
        <Loader2
          className="absolute top-1/2 right-3 size-4 -translate-y-1/2 animate-spin text-primary"
          data-testid="search-spinner"
        />
      )}
    </div>
  );

  return (
    <TooltipProvider>
      <div className="flex h-full min-h-0 flex-col gap-3 p-3 md:p-6" data-testid="board">
        <Card className="flex flex-col gap-3 border-border p-3">
          <div className="flex items-center gap-2">
            <nav
              className="flex min-w-0 flex-1 items-center gap-1 overflow-x-auto scrollbar-hide"
              aria-label="breadcrumb"
            >
              <Button
                variant={navStack.length === 0 ? "secondary" : "ghost"}
                size="icon"
                className={cn("size-8 shrink-0", navStack.length === 0 && "text-primary")}
                onClick={() => setNavStack([])}
                aria-label="home"
                data-testid="crumb-home"
              >
                <House />
              </Button>
              {navStack.map((entry, index) => (
                <Fragment key={`${entry.id}-${index}`}>
                  <ChevronRight className="size-4 shrink-0 text-muted-foreground" />
                  <Button
                    variant={index === navStack.length - 1 ? "secondary" : "ghost"}
                    size="sm"
                    className={cn(
                      "max-w-48 shrink-0 truncate",
                      index === navStack.length - 1 && "text-primary",
                    )}
                    onClick={() => setNavStack(navStack.slice(0, index + 1))}
                    data-testid={`crumb-${entry.id}`}
                  >
                    <span className="truncate">{entry.subject}</span>
                  </Button>
                </Fragment>
              ))}
            </nav>
            <div className="flex shrink-0 items-center gap-2">
              <div className="hidden md:block">{searchBox}</div>
              {orphans > 0 && (
                <Badge
                  className="animate-pulse gap-1 border-transparent bg-red-500 text-white hover:bg-red-500"
                  data-testid="orphan-badge"
                >
                  <TriangleAlert className="size-3.5" />
                  <span data-testid="orphan-count">{orphans}</span>
                  <span className="hidden lg:inline">{t("tabrivo.orphaned_tasks")}</span>
                </Badge>
              )}
              <Button
                variant={showFilters ? "secondary" : "outline"}
                size="sm"
                className="h-9"
                onClick={() => setShowFilters((s) => !s)}
                aria-label={showFilters ? t("tabrivo.hide_filters") : t("tabrivo.filters")}
                data-testid="toggle-filters"
              >
                <Filter />
                <span className="hidden md:inline">
                  {showFilters ? t("tabrivo.hide_filters") : t("tabrivo.filters")}
                </span>
              </Button>
              <Button
                variant="outline"
                size="sm"
                className="h-9"
                onClick={() => setIsColumnEditorOpen(true)}
                aria-label={t("tabrivo.configure")}
                data-testid="open-column-editor"
              >
                <SlidersHorizontal />
                <span className="hidden md:inline">{t("tabrivo.configure")}</span>
              </Button>
              <Button size="sm" className="h-9" onClick={onAdd} aria-label={addLabel} data-testid="board-add">
                <Plus />
                <span className="hidden md:inline">{addLabel}</span>
              </Button>
            </div>
          </div>
          <div className="md:hidden">{searchBox}</div>
          <Collapse open={showFilters} data-testid="filter-panel">
            <div className="flex flex-col gap-3 border-t border-border pt-3">
              <h4 className="text-xs font-bold tracking-wider text-muted-foreground uppercase">
                {t("tabrivo.advanced_options")}
              </h4>
              <div className="flex flex-wrap items-center gap-2">
                {FILTER_FIELDS.map(({ key, label, icon }) => (
                  <MultiSelectFilter
                    key={key}
                    label={t(label)}
                    options={filterOptions[key]}
                    selectedValues={activeFilters[key]}
                    onValueChange={setFilter[key]}
                    icon={icon}
                    t={t}
                  />
                ))}
                {hasAnyFilter(activeFilters) && (
                  <Button
                    variant="ghost"
                    size="sm"
                    onClick={() => setActiveFilters(EMPTY_FILTERS)}
                    data-testid="clear-filters"
                  >
                    <X />
                    {t("tabrivo.clear")}
                  </Button>
                )}
                {isNamingView ? (
                  <div className="flex items-center gap-1">
                    <Input
                      autoFocus
                      value={viewName}
                      onChange={(event) => setViewName(event.target.value)}
                      onKeyDown={(event) => event.key === "Enter" && saveCurrentView()}
                      placeholder={t("tabrivo.view_name")}
                      className="h-8 w-40"
                      data-testid="view-name"
                    />
                    <Button
                      size="icon"
                      className="size-8"
                      onClick={saveCurrentView}
                      aria-label={t("common.save")}
                      data-testid="confirm-view"
                    >
                      <Check />
                    </Button>
                    <Button
                      variant="ghost"
                      size="icon"
                      className="size-8"
                      onClick={() => setIsNamingView(false)}
                      aria-label={t("common.cancel")}
                    >
                      <X />
                    </Button>
                  </div>
                ) : (
                  <Button
                    variant="outline"
                    size="sm"
                    className="h-8 border-dashed"
                    onClick={() => setIsNamingView(true)}
                    data-testid="save-view"
                  >
                    <Plus />
                    {t("tabrivo.save_view")}
                  </Button>
                )}
                {savedViews.length > 0 && (
                  <div className="flex flex-wrap items-center gap-1.5" data-testid="saved-views">
                    <Bookmark className="size-4 text-muted-foreground" />
                    {savedViews.map((view) => (
                      <Badge
                        key={view.id}
                        variant="outline"
                        className="cursor-pointer gap-1 border-border pr-1 hover:bg-accent"
                        onClick={() => setActiveFilters(filterFromSaved(view.filter_data))}
                        data-testid="saved-view"
                      >
                        {view.name}
                        <button
                          type="button"
                          className="rounded-sm p-0.5 hover:bg-destructive/20"
                          onClick={(event) => {
                            event.stopPropagation();
                            deleteView(view.id);
                          }}
                          aria-label={t("common.delete")}
                          data-testid="delete-view"
                        >
                          <X className="size-3" />
                        </button>
                      </Badge>
                    ))}
                  </div>
                )}
              </div>
            </div>
          </Collapse>
        </Card>

        {boardColumns.length > 0 && (
          <div className="flex items-center justify-between gap-2 lg:hidden" data-testid="column-nav">
            <Button
              variant="ghost"
              size="icon"
              className="size-8"
              disabled={currentColumnIndex <= 0}
              onClick={() => scrollToColumn(currentColumnIndex - 1)}
              aria-label="previous column"
            >
              <ChevronLeft />
            </Button>
            <div className="flex flex-col items-center gap-1">
              <span className="text-sm font-semibold" data-testid="current-column-title">
                {boardColumns[currentColumnIndex]?.title ?? t("common.loading")}
              </span>
              <div className="flex gap-1">
                {boardColumns.map((column, index) => (
                  <span
                    key={column.id}
                    className={cn(
                      "h-1.5 rounded-full bg-muted-foreground/30 transition-all",
                      index === currentColumnIndex ? "w-4 bg-primary" : "w-1.5",
                    )}
                  />
                ))}
              </div>
            </div>
            <Button
              variant="ghost"
              size="icon"
              className="size-8"
              disabled={currentColumnIndex >= boardColumns.length - 1}
              onClick={() => scrollToColumn(currentColumnIndex + 1)}
              aria-label="next column"
            >
              <ChevronRight />
            </Button>
          </div>
        )}

        <div className="relative min-h-0 flex-1">
          <Button
            variant="outline"
            size="icon"
            className="absolute top-1/2 left-1 z-20 hidden -translate-y-1/2 rounded-full shadow-md lg:inline-flex"
            disabled={!canScrollLeft}
            onClick={() => scrollRef.current?.scrollBy({ left: -ARROW_SCROLL_PX, behavior: "smooth" })}
            aria-label="scroll left"
          >
            <ChevronLeft />
          </Button>
          <Button
            variant="outline"
            size="icon"
            className="absolute top-1/2 right-1 z-20 hidden -translate-y-1/2 rounded-full shadow-md lg:inline-flex"
            disabled={!canScrollRight}
            onClick={() => scrollRef.current?.scrollBy({ left: ARROW_SCROLL_PX, behavior: "smooth" })}
            aria-label="scroll right"
          >
            <ChevronRight />
          </Button>
          <DndContext
            sensors={sensors}
            collisionDetection={closestCorners}
            onDragStart={onDragStart}
            onDragOver={onDragOver}
            onDragEnd={onDragEnd}
            onDragCancel={onDragCancel}
          >
            <div
              ref={scrollRef}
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
                  onNextPage={onNextPage}
                  onPrevPage={onPrevPage}
                  hasNextPage={view.hasNextPage}
                  isLoadingMore={
                    view.column.status_id !== null && loadingMoreStatus === Number(view.column.status_id)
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
      </div>

      <IssueDetailDialog
        issueId={detailIssueId}
        open={detailIssueId !== null}
        onOpenChange={(open) => !open && setDetailIssueId(null)}
        onStartTimer={startTimer}
        onNavigate={setDetailIssueId}
      />
      <ColumnEditorDialog
        open={isColumnEditorOpen}
        onOpenChange={setIsColumnEditorOpen}
        statuses={statuses}
        editingColumns={editingColumns}
        setEditingColumns={setEditingColumns}
        onSave={saveColumnLayout}
        saving={savingColumns}
      />
    </TooltipProvider>
  );
}

/** Keeps each column's page list the same array while its cards are the same, so unchanged columns skip rendering. */
function useStablePages<C extends ColumnView<EditingColumn>>(views: C[]): C[] {
  const previous = useRef(new Map<string, BoardIssue[]>());
  return useMemo(() => {
    const next = new Map<string, BoardIssue[]>();
    const out = views.map((view) => {
      const old = previous.current.get(view.column.id);
      const same = old && old.length === view.tasks.length && old.every((task, i) => task === view.tasks[i]);
      const tasks = same ? old : view.tasks;
      next.set(view.column.id, tasks);
      return same ? { ...view, tasks } : view;
    });
    previous.current = next;
    return out;
  }, [views]);
}
