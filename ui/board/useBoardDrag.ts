import { useCallback, useRef, useState } from "react";
import { moveToColumnEnd, moveToStatus, restoreIssue, type BoardIssue } from "./boardLogic";
import type { DragSlot } from "./cardDrag";
import type { EditingColumn } from "./ColumnEditor";
import type { BoardColumns } from "./useBoardColumns";
import type { BoardIssues } from "./useBoardIssues";
import type { StatusMove } from "./useIssueMoves";

interface DragOrigin {
  id: number;
  status: number;
  before: BoardIssue[];
}

/** The list with the issue given `status`, before `before` or, with null, last of that status. */
function placeAt(issues: readonly BoardIssue[], id: number, status: number, before: number | null) {
  return before === null ? moveToColumnEnd(issues, id, status) : moveToStatus(issues, id, status, before);
}

/** The issue already stands there: its status, and the next issue of that status is `before`. */
function standsAt(issues: readonly BoardIssue[], id: number, slot: DragSlot): boolean {
  const at = issues.findIndex((issue) => issue.id === id);
  if (at < 0 || Number(issues[at].status?.id) !== slot.status) return false;
  const next = issues.slice(at + 1).find((issue) => Number(issue.status?.id) === slot.status);
  return (next?.id ?? null) === slot.before;
}

/**
 * Dragging cards: in another slot the card shows there at once; a drop in its own column reorders
 * and sends nothing, a drop in another column sends the status change through `move`; a drop outside
 * every column (no slot, or a column bound to no status), or a cancel, puts the card back where the
 * drag began. Paused while `paused()` holds (the column editor is open and its own rows are dragged).
 */
export function useBoardDrag(
  held: Pick<BoardIssues, "issuesRef" | "commit" | "changes">,
  columns: Pick<BoardColumns, "columnsRef">,
  move: (move: StatusMove) => unknown,
  paused: () => boolean,
  successText: (id: number, column: EditingColumn) => string,
) {
  const { issuesRef, commit, changes } = held;
  const { columnsRef } = columns;
  const [activeDragId, setActiveDragId] = useState<number | null>(null);
  const origin = useRef<DragOrigin | null>(null);

  /** Picks the card up; false when it cannot be dragged now. */
  const start = useCallback(
    (id: number) => {
      if (paused() || origin.current) return false;
      const issue = issuesRef.current.find((i) => i.id === id);
      if (!issue) return false;
      setActiveDragId(id);
      origin.current = { id, status: Number(issue.status?.id), before: issuesRef.current };
      // Polls answered during the drag must not pull the card back.
      changes.begin(id);
      return true;
    },
    [changes, issuesRef, paused],
  );

  const over = useCallback(
    (slot: DragSlot) => {
      const started = origin.current;
      const status = slot.status;
      if (!started || status === null || standsAt(issuesRef.current, started.id, slot)) return;
      commit(placeAt(issuesRef.current, started.id, status, slot.before));
    },
    [commit, issuesRef],
  );

  /** Ends the drag; with `restore`, the card goes back to where it was when the drag began. */
  const finish = useCallback(
    (restore: boolean) => {
      const started = origin.current;
      origin.current = null;
      setActiveDragId(null);
      if (!started) return;
      if (restore) commit(restoreIssue(issuesRef.current, started.before, started.id));
      changes.end(started.id);
    },
    [changes, commit, issuesRef],
  );

  const cancel = useCallback(() => finish(true), [finish]);

  const drop = useCallback(
    (slot: DragSlot | null) => {
      const started = origin.current;
      const column = slot && columnsRef.current.find((c) => c.id === slot.column);
      const status = slot?.status ?? null;
      if (!started || !slot || !column || status === null) return finish(true);
      const id = started.id;
      over(slot);
      if (status !== started.status) {
        void move({
          issueId: id,
          statusId: status,
          former: started.status,
          before: started.before,
          place: (issues) => placeAt(issues, id, status, slot.before),
          success: successText(id, column),
        });
      }
      finish(false);
    },
    [columnsRef, finish, move, over, successText],
  );

  return { activeDragId, start, over, drop, cancel };
}

export type BoardDrag = ReturnType<typeof useBoardDrag>;
