import { useCallback, useEffect, useRef, useState } from "react";
import type { UseRedmine } from "../data/useRedmine";
import {
  INITIAL_LIMIT,
  firstPageArgs,
  LatestOnly,
  LocalChanges,
  POLL_LIMIT,
  mergePoll,
  orderKey,
  protectLocalChanges,
  readStoredOrder,
  sortByStoredOrder,
  type BoardIssue,
  type Level,
} from "./boardLogic";

type IssuesApi = Pick<UseRedmine, "getWithCache">;
type Page = { issues?: BoardIssue[] };

/**
 * The issues the board holds for its project and level, in board order: the first page of a load, the
 * poll merged into it, and the stored card order. Every change goes through `commit`, which keeps a ref
 * in step so drag handlers can read and write the list synchronously. `changes` marks issues with a
 * local change in flight; load and poll replies sent before such a change keep the held record, and a
 * reply that belongs to an older load or poll is dropped.
 */
export function useBoardIssues(projectKey: string | null) {
  const [issues, setIssues] = useState<BoardIssue[]>([]);
  const issuesRef = useRef<BoardIssue[]>([]);
  /** The stored-order key of the project and level the held list was loaded for. */
  const loadedKeyRef = useRef<string | null>(null);
  /** The same key once its first page is on the board (the window benchmarks wait for it). */
  const [landedKey, setLandedKey] = useState<string | null>(null);
  const [changes] = useState(() => new LocalChanges());
  const [polls] = useState(() => new LatestOnly());
  /** The board load's ticket: replies to requests of an older load are dropped. */
  const [loads] = useState(() => new LatestOnly());

  const commit = useCallback((next: BoardIssue[]) => {
    issuesRef.current = next;
    setIssues(next);
  }, []);

  /**
   * Replaces the held list with the first page of `project` at `level`, while `current()` holds; a
   * failure keeps the held list and goes to `onFailed`.
   */
  const loadFirstPage = useCallback(
    (
      api: IssuesApi,
      project: string,
      level: Level,
      current: () => boolean,
      onLoaded: (full: boolean) => void,
      onFailed?: (error: unknown) => void,
    ) => {
      polls.cancel();
      const key = orderKey(project, level);
      const stamp = changes.stamp();
      void api.getWithCache<Page>(
        "get_issues",
        firstPageArgs(project, level),
        (page) => {
          if (!current()) return;
          const reply = page.issues ?? [];
          const sorted = sortByStoredOrder(reply, readStoredOrder(localStorage, key));
          loadedKeyRef.current = key;
          setLandedKey(key);
          commit(protectLocalChanges(sorted, issuesRef.current, (id) => changes.isNewer(id, stamp)));
          onLoaded(reply.length === INITIAL_LIMIT);
        },
        (error) => current() && onFailed?.(error),
      );
    },
    [changes, commit, polls],
  );

  /** Merges the newest issues without re-sorting; only for the project and level the list was loaded for. */
  const poll = useCallback(
    (api: IssuesApi, project: string, level: Level) => {
      if (loadedKeyRef.current !== orderKey(project, level)) return;
      const ticket = polls.next();
      const stamp = changes.stamp();
      void api.getWithCache<Page>(
        "get_issues",
        { projectId: project, parentId: level, limit: POLL_LIMIT, offset: 0 },
        (page) => {
          if (!polls.isCurrent(ticket)) return;
          commit(mergePoll(issuesRef.current, page.issues ?? [], (id) => changes.isNewer(id, stamp)));
        },
      );
    },
    [changes, commit, polls],
  );

  const isLoadedFor = useCallback(
    (project: string, level: Level) => loadedKeyRef.current === orderKey(project, level),
    [],
  );

  // The order of the held list is remembered for the project and level it was loaded for.
  useEffect(() => {
    const key = loadedKeyRef.current;
    if (issues.length === 0 || !projectKey || !key) return;
    try {
      localStorage.setItem(key, JSON.stringify(issues.map((issue) => issue.id)));
    } catch (error) {
      console.warn("Could not store the card order:", error);
    }
  }, [issues, projectKey]);

  return { issues, issuesRef, commit, changes, loads, landedKey, loadFirstPage, poll, isLoadedFor };
}

export type BoardIssues = ReturnType<typeof useBoardIssues>;
