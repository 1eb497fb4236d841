// The application's one timer list, kept in the web view's storage under `active_timers`.
import { useCallback, useEffect, useMemo, useState } from "react";
import { formatTime } from "./format";
import * as ops from "./timerLogic";
import { TIMERS_KEY, type TimerRecord, type TimerTask } from "./timerLogic";

export type { TimerRecord, TimerTask } from "./timerLogic";

function readStored(): TimerRecord[] {
  let text: string | null = null;
  try {
    text = localStorage.getItem(TIMERS_KEY);
  } catch {
    // Storage that cannot be read counts as empty.
  }
  return ops.parseStoredTimers(text, Date.now());
}

export function useTimers() {
  const [timers, setTimers] = useState<TimerRecord[]>(readStored);

  // Also runs once at creation, so records read in an older shape are written back in the current one.
  useEffect(() => {
    try {
      localStorage.setItem(TIMERS_KEY, JSON.stringify(timers));
    } catch (error) {
      console.error("Error saving timers:", error);
    }
  }, [timers]);

  const startTimer = useCallback(
    (task: TimerTask) => setTimers((l) => ops.startTimer(l, task, Date.now())),
    [],
  );
  const startTimerExclusive = useCallback(
    (task: TimerTask) => setTimers((l) => ops.startTimerExclusive(l, task, Date.now())),
    [],
  );
  const pauseTimer = useCallback((id: number) => setTimers((l) => ops.pauseTimer(l, id, Date.now())), []);
  const resumeTimer = useCallback((id: number) => setTimers((l) => ops.resumeTimer(l, id, Date.now())), []);
  const removeTimer = useCallback((id: number) => setTimers((l) => ops.removeTimer(l, id)), []);
  const resetTimer = useCallback((id: number) => setTimers((l) => ops.resetTimer(l, id)), []);

  // A new object whenever the list changes, so the board knows to redraw its running marks.
  return useMemo(
    () => ({
      timers,
      setTimers,
      startTimer,
      startTimerExclusive,
      pauseTimer,
      resumeTimer,
      removeTimer,
      resetTimer,
      getTimer: (id: number) => timers.find((t) => t.task.id === id),
      isTaskActive: (id: number) => timers.some((t) => t.task.id === id && !t.isPaused),
      formatTime,
    }),
    [timers, startTimer, startTimerExclusive, pauseTimer, resumeTimer, removeTimer, resetTimer],
  );
}

export type Timers = ReturnType<typeof useTimers>;
