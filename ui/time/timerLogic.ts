// The timer list as pure functions: each operation takes the whole list and the current time
// and returns the new list, so the hook can apply them as functional state updates.

/** What a timer needs of the issue it was started for; the whole object is kept as given. */
export interface TimerTask {
  id: number;
  subject: string;
  project?: { name?: string | null } | null;
}

export interface TimerRecord {
  task: TimerTask;
  isPaused: boolean;
  accumulatedMs: number;
  currentRunStartTime: number | null;
}

export const TIMERS_KEY = "active_timers";

function finiteOr(value: unknown, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

function hasTask(raw: Record<string, unknown>): boolean {
  const task = raw.task;
  return typeof task === "object" && task !== null && typeof (task as { id?: unknown }).id === "number";
}

/** One stored element in the current shape, whichever of the three shapes it was written in. */
function convertRecord(raw: Record<string, unknown>, now: number): TimerRecord {
  const task = raw.task as TimerTask;
  const isPaused = raw.isPaused === true;
  if ("accumulatedMs" in raw) {
    const start = raw.currentRunStartTime;
    return {
      task,
      isPaused,
      accumulatedMs: finiteOr(raw.accumulatedMs, 0),
      currentRunStartTime: typeof start === "number" ? start : null,
    };
  }
  if ("elapsed" in raw) {
    return {
      task,
      isPaused,
      accumulatedMs: finiteOr(raw.elapsed, 0),
      currentRunStartTime: isPaused ? null : finiteOr(raw.lastStarted, now),
    };
  }
  let start: number | null = null;
  if (!isPaused) {
    const stored = raw.startTime;
    const time = typeof stored === "string" || typeof stored === "number" ? new Date(stored).getTime() : NaN;
    start = stored === undefined || stored === null ? now : Number.isNaN(time) ? now : time;
  }
  return {
    task,
    isPaused,
    accumulatedMs: finiteOr(raw.elapsedSeconds, 0) * 1000,
    currentRunStartTime: start,
  };
}

/**
 * The stored list in the current shape. Unreadable text gives an empty list; elements without an
 * issue to belong to, and repeats of an issue already listed, are dropped so the list stays usable.
 */
export function parseStoredTimers(text: string | null, now: number): TimerRecord[] {
  if (text === null) return [];
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(stored)) return [];
  const seen = new Set<number>();
  const list: TimerRecord[] = [];
  for (const raw of stored as unknown[]) {
    if (typeof raw !== "object" || raw === null || !hasTask(raw as Record<string, unknown>)) continue;
    const record = convertRecord(raw as Record<string, unknown>, now);
    if (seen.has(record.task.id)) continue;
    seen.add(record.task.id);
    list.push(record);
  }
  return list;
}

export function elapsedMs(
  timer: Pick<TimerRecord, "isPaused" | "accumulatedMs" | "currentRunStartTime">,
  now: number,
): number {
  const running = !timer.isPaused && timer.currentRunStartTime !== null;
  return timer.accumulatedMs + (running ? now - (timer.currentRunStartTime ?? now) : 0);
}

function paused(timer: TimerRecord, now: number): TimerRecord {
  if (timer.isPaused) return timer;
  const run = timer.currentRunStartTime === null ? 0 : now - timer.currentRunStartTime;
  return { ...timer, isPaused: true, accumulatedMs: timer.accumulatedMs + run, currentRunStartTime: null };
}

export function startTimer(list: TimerRecord[], task: TimerTask, now: number): TimerRecord[] {
  const existing = list.find((t) => t.task.id === task.id);
  if (!existing) return [...list, { task, isPaused: false, accumulatedMs: 0, currentRunStartTime: now }];
  if (!existing.isPaused) return list;
  return list.map((t) => (t === existing ? { ...t, isPaused: false, currentRunStartTime: now } : t));
}

export function startTimerExclusive(list: TimerRecord[], task: TimerTask, now: number): TimerRecord[] {
  const othersPaused = list.map((t) => (t.task.id === task.id ? t : paused(t, now)));
  return startTimer(othersPaused, task, now);
}

export function pauseTimer(list: TimerRecord[], id: number, now: number): TimerRecord[] {
  return list.map((t) => (t.task.id === id ? paused(t, now) : t));
}

export function resumeTimer(list: TimerRecord[], id: number, now: number): TimerRecord[] {
  return list.map((t) =>
    t.task.id === id && t.isPaused ? { ...t, isPaused: false, currentRunStartTime: now } : t,
  );
}

export function resetTimer(list: TimerRecord[], id: number): TimerRecord[] {
  return list.map((t) =>
    t.task.id === id ? { ...t, isPaused: true, accumulatedMs: 0, currentRunStartTime: null } : t,
  );
}

export function removeTimer(list: TimerRecord[], id: number): TimerRecord[] {
  return list.filter((t) => t.task.id !== id);
}

/** Seconds rounded up to a whole multiple of the step in minutes; a step of 0 leaves them. */
export function roundUpSeconds(seconds: number, stepMinutes: number): number {
  if (stepMinutes > 0 && seconds > 0) return Math.ceil(seconds / 60 / stepMinutes) * stepMinutes * 60;
  return seconds;
}

/** The stop-and-log dialog's duration text: "h:mm", seconds dropped. */
export function stopDurationText(seconds: number): string {
  const h = Math.floor(seconds / 3600);
  const m = Math.floor((seconds % 3600) / 60);
  return `${h}:${String(m).padStart(2, "0")}`;
}

/** The hours of the stop-and-log dialog's text: the whole numbers before and after ":" (1.5 → 1). */
export function parseStopDuration(text: string): number {
  const [first, second] = text.split(":");
  const hours = parseInt(first, 10);
  const minutes = second === undefined ? NaN : parseInt(second, 10);
  return (Number.isNaN(hours) ? 0 : hours) + (Number.isNaN(minutes) ? 0 : minutes) / 60;
}
