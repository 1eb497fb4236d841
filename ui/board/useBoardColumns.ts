import { useCallback, useRef, useState } from "react";
import type { UseRedmine } from "../data/useRedmine";
import { columnCounters, type ColumnCounts, type Level } from "./boardLogic";
import type { EditingColumn } from "./ColumnEditor";

type ColumnsApi = Pick<UseRedmine, "getColumns" | "getIssues">;

/**
 * The board's columns, the column editor's working copy, and each bound status's counter as Redmine
 * last reported it. `columnsRef` follows `boardColumns` at once, for handlers that run between renders.
 */
export function useBoardColumns() {
  const [boardColumns, setColumns] = useState<EditingColumn[]>([]);
  const [editingColumns, setEditingColumns] = useState<EditingColumn[]>([]);
  const [counts, setCounts] = useState<ColumnCounts>({});
  const columnsRef = useRef<EditingColumn[]>([]);

  const setBoardColumns = useCallback((columns: EditingColumn[]) => {
    columnsRef.current = columns;
    setColumns(columns);
  }, []);

  /**
   * The columns, then one counter request per bound status, all at once; failed counters are ignored,
   * failed columns go to `onFailed`.
   */
  const load = useCallback(
    (
      api: ColumnsApi,
      project: string,
      level: Level,
      current: () => boolean,
      onFailed?: (error: unknown) => void,
    ) => {
      api.getColumns().then(
        (reply) => {
          if (!current()) return;
          const columns = reply ?? [];
          setBoardColumns(columns);
          setEditingColumns(columns);
          for (const { status, args } of columnCounters(columns, project, level)) {
            api.getIssues(args.projectId, args.statusId, args.parentId, args.limit, args.offset).then(
              (r) => current() && r && setCounts((c) => ({ ...c, [status]: r.total_count })),
              () => {},
            );
          }
        },
        (error: unknown) => {
          console.error("Board load failed:", error);
          if (current()) onFailed?.(error);
        },
      );
    },
    [setBoardColumns],
  );

  // Already empty at a board's first load: the same object then spares the board a render.
  const clearCounts = useCallback(() => setCounts((c) => (Object.keys(c).length === 0 ? c : {})), []);

  return {
    boardColumns,
    columnsRef,
    setBoardColumns,
    editingColumns,
    setEditingColumns,
    counts,
    setCounts,
    clearCounts,
    load,
  };
}

export type BoardColumns = ReturnType<typeof useBoardColumns>;
