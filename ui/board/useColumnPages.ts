import { useCallback, useRef, useState, type RefObject } from "react";
import type { UseRedmine } from "../data/useRedmine";
import {
  PAGE_SIZE,
  appendPage,
  countOfStatus,
  isSearchActive,
  ensurePages,
  needsFetchForNextPage,
  pageOf,
  pagesAfterLoad,
  resetPages,
  type ColumnView,
  type Level,
  type PageState,
} from "./boardLogic";
import type { EditingColumn } from "./ColumnEditor";
import type { BoardColumns } from "./useBoardColumns";
import type { BoardIssues } from "./useBoardIssues";

export interface PagesSource {
  api: Pick<UseRedmine, "getIssues" | "isRedmineReady">;
  projectKey: string | null;
  level: Level;
  searchText: string;
}

/**
 * Each column's page and whether Redmine may hold more of its status; a next page fetches 20 more when
 * the held issues do not fill it. A page asked for under an older load (`held.loads`) is dropped.
 * `viewsRef` holds the columns as last drawn.
 */
export function useColumnPages(
  held: Pick<BoardIssues, "issuesRef" | "commit" | "loads">,
  columns: Pick<BoardColumns, "columnsRef" | "setCounts">,
  sourceRef: RefObject<PagesSource>,
  viewsRef: RefObject<ColumnView<EditingColumn>[]>,
) {
  const [pageState, setPageState] = useState<PageState>({});
  const [loadingMoreStatus, setLoadingMoreStatus] = useState<number | null>(null);
  const pageStateRef = useRef(pageState);
  const update = useCallback((change: (state: PageState) => PageState) => {
    pageStateRef.current = change(pageStateRef.current);
    setPageState(pageStateRef.current);
  }, []);
  const setEntry = useCallback(
    (statusId: number, patch: Partial<{ page: number; hasMore: boolean }>) =>
      update((state) => ({ ...state, [String(statusId)]: { ...pageOf(state, statusId), ...patch } })),
    [update],
  );

  // Per status, the load a next-page request in flight belongs to. A disabled button alone cannot stop
  // a second request (another column's fetch takes over `loadingMoreStatus`), and a second one at the
  // same offset brings nothing new, which would end the column early.
  const { issuesRef, commit, loads } = held;
  const [inFlight] = useState(() => new Map<number, number>());
  const pageInFlight = useCallback(
    (statusId: number) => inFlight.get(statusId) === loads.current(),
    [inFlight, loads],
  );

  const { columnsRef, setCounts } = columns;
  const loadMore = useCallback(
    async (statusId: number) => {
      const { api, projectKey, level } = sourceRef.current;
      if (!api.isRedmineReady || !projectKey || !pageOf(pageStateRef.current, statusId).hasMore) return;
      if (pageInFlight(statusId)) return;
      const ticket = loads.current();
      inFlight.set(statusId, ticket);
      const key = String(statusId);
      try {
        const offset = countOfStatus(issuesRef.current, statusId);
        const page = await api.getIssues(projectKey, key, level, PAGE_SIZE, offset);
        if (!loads.isCurrent(ticket)) return;
        const issues = page?.issues ?? [];
        if (issues.length === 0) {
          setEntry(statusId, { hasMore: false });
          return;
        }
        const { issues: next, added } = appendPage(issuesRef.current, issues);
        commit(next);
        setEntry(statusId, { hasMore: issues.length === PAGE_SIZE && added > 0 });
        setCounts((counts) => ({ ...counts, [key]: page.total_count }));
      } catch (error) {
        console.error("Loading more issues failed:", error);
      } finally {
        if (inFlight.get(statusId) === ticket) inFlight.delete(statusId);
      }
    },
    [commit, inFlight, issuesRef, loads, pageInFlight, setCounts, setEntry, sourceRef],
  );

  const goToNextPage = useCallback(
    async (column: EditingColumn) => {
      const searching = isSearchActive(sourceRef.current.searchText);
      const view = viewsRef.current.find((v) => v.column.id === column.id);
      if (!view || column.status_id === null) return;
      const statusId = Number(column.status_id);
      // This column's page is already turning.
      if (pageInFlight(statusId)) return;
      if (needsFetchForNextPage(view, pageStateRef.current, searching)) {
        setLoadingMoreStatus(statusId);
        await loadMore(statusId);
        setLoadingMoreStatus((status) => (status === statusId ? null : status));
      }
      setEntry(statusId, { page: view.page + 1 });
    },
    [loadMore, pageInFlight, setEntry, sourceRef, viewsRef],
  );
  const onNextPage = useCallback((column: EditingColumn) => void goToNextPage(column), [goToNextPage]);

  const onPrevPage = useCallback(
    (column: EditingColumn) => {
      if (column.status_id === null) return;
      const statusId = Number(column.status_id);
      setEntry(statusId, { page: Math.max(1, pageOf(pageStateRef.current, statusId).page - 1) });
    },
    [setEntry],
  );

  /** After a load: page 1 everywhere, and whether more exist as the load's reply tells. */
  const afterLoad = useCallback(
    (full: boolean) => update((state) => pagesAfterLoad(ensurePages(state, columnsRef.current), full)),
    [columnsRef, update],
  );
  const backToFirstPages = useCallback(() => update(resetPages), [update]);

  return { pageState, loadingMoreStatus, onNextPage, onPrevPage, afterLoad, backToFirstPages };
}
