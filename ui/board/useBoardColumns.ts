import { useCallback, useRef, useState } from "react";
import type { UseRedmine } from "../data/useRedmine";
import { counterArgs, type ColumnCounts, type Level } from "./boardLogic";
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
          for (const column of columns) {
            if (column.status_id === null) continue;
            const key = String(column.status_id);
            const { statusId, parentId, limit, offset } = counterArgs(project, key, level);
            api.getIssues(project, statusId, parentId, limit, offset).then(
              (r) => current() && r && setCounts((c) => ({ ...c, [key]: r.total_count })),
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

  const clearCounts = useCallback(() => setCounts({}), []);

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
