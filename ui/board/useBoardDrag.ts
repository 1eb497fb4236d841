import { useCallback, useRef, useState } from "react";
import type { Active, DragEndEvent, DragOverEvent, DragStartEvent, Over } from "@dnd-kit/core";
import {
  applyStatus,
  moveToCard,
  moveToColumnEnd,
  moveToStatus,
  restoreIssue,
  type BoardIssue,
} from "./boardLogic";
import type { EditingColumn } from "./ColumnEditor";
import { useDragSensors } from "./dragSensors";
import type { BoardColumns } from "./useBoardColumns";
import type { BoardIssues } from "./useBoardIssues";
import type { StatusMove } from "./useIssueMoves";

interface DragOrigin {
  id: number;
  status: number;
  before: BoardIssue[];
}

/**
 * Dragging cards: over another column the card shows there at once; a drop in its own column reorders
 * and sends nothing, a drop in another column sends the status change through `move`; a drop outside
 * every column, or a cancel, puts the card back where the drag began. Paused while `paused()` holds
 * (the column editor is open and its own rows are dragged).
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
  const sensors = useDragSensors();
  const [activeDragId, setActiveDragId] = useState<number | null>(null);
  const origin = useRef<DragOrigin | null>(null);

  const heldIssue = useCallback(
    (id: number) => issuesRef.current.find((issue) => issue.id === id),
    [issuesRef],
  );

  /** The column a drop target belongs to: the column itself, or the column of the card's status. */
  const columnOfTarget = useCallback(
    (over: Over): EditingColumn | undefined => {
      const list = columnsRef.current;
      if (typeof over.id === "string") return list.find((c) => c.id === over.id);
      const dataTask = (over.data.current as { task?: BoardIssue } | undefined)?.task;
      const status = (heldIssue(Number(over.id)) ?? dataTask)?.status?.id;
      if (status === undefined || status === null) return undefined;
      return list.find((c) => c.status_id !== null && Number(c.status_id) === Number(status));
    },
    [columnsRef, heldIssue],
  );

  const onDragStart = useCallback(
    ({ active }: DragStartEvent) => {
      if (paused()) return;
      const id = Number(active.id);
      const issue = heldIssue(id);
      if (!issue) return;
      setActiveDragId(id);
      origin.current = { id, status: Number(issue.status?.id), before: issuesRef.current };
      // Polls answered during the drag must not pull the card back.
      changes.begin(id);
    },
    [changes, heldIssue, issuesRef, paused],
  );

  const onDragOver = useCallback(
    ({ active, over }: DragOverEvent) => {
      if (paused() || !over || over.id === active.id || !origin.current) return;
      const id = Number(active.id);
      const issue = heldIssue(id);
      const column = columnOfTarget(over);
      if (!issue || !column || column.status_id === null) return;
      const target = Number(column.status_id);
      const onColumn = typeof over.id === "string" || below(active, over);
      const list = issuesRef.current;
      if (Number(issue.status?.id) !== target) {
        commit(moveToStatus(list, id, target, onColumn ? null : Number(over.id)));
      } else if (!onColumn) {
        const next = moveToCard(list, id, Number(over.id));
        if (next !== list) commit(next);
      }
    },
    [columnOfTarget, commit, heldIssue, issuesRef, paused],
  );

  /** Ends the drag; with `restore`, the card goes back to where it was when the drag began. */
  const finish = useCallback(
    (restore: boolean) => {
      const started = origin.current;
      origin.current = null;
      setActiveDragId(null);
      if (!started) return null;
      if (restore) commit(restoreIssue(issuesRef.current, started.before, started.id));
      changes.end(started.id);
      return started;
    },
    [changes, commit, issuesRef],
  );

  const onDragCancel = useCallback(() => void finish(true), [finish]);

  const onDragEnd = useCallback(
    ({ active, over }: DragEndEvent) => {
      if (paused()) {
        setActiveDragId(null);
        return;
      }
      const column = over ? columnOfTarget(over) : undefined;
      // A drop outside every column puts the card back where the drag began.
      if (!over || !column || column.status_id === null) {
        finish(true);
        return;
      }
      const started = origin.current;
      if (!started) return void finish(false);
      const id = started.id;
      const onSelf = over.id === active.id;
      const onColumn = typeof over.id === "string" || (!onSelf && below(active, over));
      const target = Number(column.status_id);
      const list = issuesRef.current;
      if (target === started.status) {
        if (onColumn) commit(moveToColumnEnd(list, id, target));
        else if (!onSelf) commit(moveToCard(list, id, Number(over.id)));
        finish(false);
        return;
      }
      const place = (issues: BoardIssue[]) =>
        onSelf
          ? applyStatus(issues, id, target)
          : onColumn
            ? moveToColumnEnd(issues, id, target)
            : moveToStatus(issues, id, target, Number(over.id));
      void move({
        issueId: id,
        statusId: target,
        former: started.status,
        before: started.before,
        place,
        success: successText(id, column),
      });
      finish(false);
    },
    [columnOfTarget, commit, finish, issuesRef, move, paused, successText],
  );

  return { sensors, activeDragId, onDragStart, onDragOver, onDragEnd, onDragCancel };
}

/**
 * The dragged card lies wholly below the card it is over: dropped on the empty part of a column, which
 * the closest-corners rule still reports as its last card. It then becomes the column's last card.
 */
function below(active: Active, over: Over): boolean {
  // Replays and tests may come without measured rectangles.
  const dragged = active.rect?.current?.translated ?? null;
  return (
    typeof over.id === "number" &&
    dragged !== null &&
    !!over.rect &&
    dragged.top >= over.rect.top + over.rect.height
  );
}
