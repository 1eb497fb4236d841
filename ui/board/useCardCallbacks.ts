import { useCallback, useMemo, type RefObject } from "react";
import type { NavEntry } from "../data/types";
import type { CardSharedProps } from "./BoardColumnView";
import type { BoardIssue } from "./boardLogic";
import type { BoardTimer, TimerTaskLike } from "./BoardView";
import type { BoardIssues } from "./useBoardIssues";
import type { BoardOptions } from "./useBoardOptions";

export interface CardSource {
  navStack: NavEntry[];
  subtaskMode: boolean;
  timer?: BoardTimer | null;
}

/**
 * What the board hands every card: the option lists and callbacks that keep their identity between
 * renders (so a drag or a poll re-renders only the cards whose issue changed), and `isTaskActive`, new
 * whenever the timers object is, so the columns draw their cards' timer state again.
 */
export function useCardCallbacks(
  options: Pick<BoardOptions, "statuses" | "priorityColors">,
  held: Pick<BoardIssues, "issuesRef" | "commit">,
  sourceRef: RefObject<CardSource>,
  onStatusChange: (issueId: number, statusId: number) => void,
  setNavStack: (stack: NavEntry[]) => void,
  openDetail: (issueId: number) => void,
  timer: BoardTimer | null | undefined,
) {
  const { statuses, priorityColors } = options;
  const { issuesRef, commit } = held;
  const onClick = useCallback((task: BoardIssue) => openDetail(task.id), [openDetail]);
  const startTimer = useCallback(
    (task: TimerTaskLike) => sourceRef.current.timer?.startTimerExclusive?.(task),
    [sourceRef],
  );
  const onEnterTask = useCallback(
    (task: BoardIssue) => {
      const { subtaskMode, navStack } = sourceRef.current;
      if (subtaskMode) setNavStack([...navStack, { id: task.id, subject: task.subject }]);
      else openDetail(task.id);
    },
    [openDetail, setNavStack, sourceRef],
  );
  const onDelete = useCallback(
    (issueId: number) => commit(issuesRef.current.filter((issue) => issue.id !== issueId)),
    [commit, issuesRef],
  );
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
      onClick,
      onSubtaskClick: openDetail,
      onStatusChange,
      onStartTimer: startTimer,
      onStartSubtaskTimer: startTimer,
      onEnterTask,
      onDelete,
    }),
    [statuses, priorityColors, onClick, openDetail, onStatusChange, startTimer, onEnterTask, onDelete],
  );
  return { cardProps, isTaskActive, startTimer };
}
