import { useCallback, useEffect, useState, type RefObject } from "react";
import { failureText } from "../data/errors";
import { useLatest } from "./useLatest";
import type { Settings, UseRedmine } from "../data/useRedmine";
import { POLL_INTERVAL_MS, type Level } from "./boardLogic";
import type { BoardColumns } from "./useBoardColumns";
import type { BoardIssues } from "./useBoardIssues";
import type { BoardOptions } from "./useBoardOptions";

export interface LoadSource {
  api: UseRedmine;
  settings: Settings | null | undefined;
  projectKey: string | null;
  level: Level;
}

/** What starts a load anew when it changes; the poll is also set up anew when the search text changes. */
export interface LoadKeys {
  projectKey: string | null;
  refreshKey: number;
  settings: Settings | null | undefined;
  ready: boolean;
  subtaskMode: boolean;
  lastEntryId: number | null;
  searchText: string;
}

export interface LoadParts {
  issues: Pick<BoardIssues, "loadFirstPage" | "poll" | "isLoadedFor" | "loads">;
  columns: Pick<BoardColumns, "load" | "clearCounts">;
  options: Pick<BoardOptions, "load">;
  afterLoad: (full: boolean) => void;
  /** Told the user's message of the first failure of the newest load. */
  onFailed?: (message: string) => void;
}

/**
 * The whole board load and the 30-second poll. A load asks for the first issue page first (the
 * native side serves Redmine requests in the order they are sent), then the option lists and the
 * columns with their counters; any reply that comes after a newer load started is dropped. The poll
 * only ticks while no search text is typed. `failure` is the message of the newest load's first
 * failure (the first page, the columns or the statuses), until a load starts anew.
 */
export function useBoardLoad(sourceRef: RefObject<LoadSource>, parts: LoadParts, keys: LoadKeys) {
  const partsRef = useLatest(parts);
  const [failure, setFailure] = useState<string | null>(null);

  const reload = useCallback(() => {
    const { api, settings, projectKey, level } = sourceRef.current;
    if (!settings || !projectKey || !api.isRedmineReady) return;
    const { issues, columns, options, afterLoad } = partsRef.current;
    const ticket = issues.loads.next();
    const current = () => issues.loads.isCurrent(ticket);
    let failed = false;
    const fail = (error: unknown) => {
      if (failed || !current()) return;
      failed = true;
      const message = failureText(error);
      setFailure(message);
      partsRef.current.onFailed?.(message);
    };
    setFailure(null);
    if (!issues.isLoadedFor(projectKey, level)) columns.clearCounts();
    issues.loadFirstPage(api, projectKey, level, current, afterLoad, fail);
    options.load(api, projectKey, current, fail);
    columns.load(api, projectKey, level, current, fail);
  }, [partsRef, sourceRef]);

  const { projectKey, refreshKey, settings, ready, subtaskMode, lastEntryId, searchText } = keys;
  useEffect(() => {
    reload();
  }, [reload, projectKey, refreshKey, settings, ready, subtaskMode, lastEntryId]);

  useEffect(() => {
    if (searchText !== "") return;
    const handle = setInterval(() => {
      const { api, settings: cfg, projectKey: project, level } = sourceRef.current;
      if (!cfg || !api.isRedmineReady || !project) return;
      partsRef.current.issues.poll(api, project, level);
    }, POLL_INTERVAL_MS);
    return () => clearInterval(handle);
  }, [partsRef, sourceRef, searchText, projectKey, refreshKey, settings, ready, subtaskMode, lastEntryId]);

  return { reload, failure };
}
