// Time texts shared by the timers, the time-log dialog, the week view and the analytics.

function pad2(n: number): string {
  return String(n).padStart(2, "0");
}

/** Whole hours and minutes of a number of hours, minutes rounded half up, 60 carried. */
export function splitHours(hours: number): { whole: number; minutes: number } {
  let whole = Math.floor(hours);
  let minutes = Math.round((hours - whole) * 60);
  if (minutes === 60) {
    whole += 1;
    minutes = 0;
  }
  return { whole, minutes };
}

/** Hours as "7h 05m", "8h", "45m" or "0h". */
export function formatHours(hours: number): string {
  if (hours === 0) return "0h";
  const { whole, minutes } = splitHours(hours);
  if (whole > 0 && minutes > 0) return `${whole}h ${pad2(minutes)}m`;
  if (whole > 0) return `${whole}h`;
  if (minutes > 0) return `${pad2(minutes)}m`;
  return "0h";
}

/**
 * A figure with one decimal, rounded from its exact stored value with an exact tie going up
 * (0.25 → "0.3", while 0.35, stored a little below, → "0.3"). toFixed works on the exact value.
 */
export function oneDecimal(value: number): string {
  return value.toFixed(1);
}

/** Whole seconds as "hh:mm:ss"; hours keep every digit past two. Negative or non-numbers give zero. */
export function formatTime(seconds: number): string {
  if (typeof seconds !== "number" || Number.isNaN(seconds) || seconds < 0) return "00:00:00";
  const h = Math.floor(seconds / 3600);
  const m = Math.floor((seconds % 3600) / 60);
  const s = Math.floor(seconds % 60);
  return `${pad2(h)}:${pad2(m)}:${pad2(s)}`;
}

/** Hours as the two-digit "hh:mm" text of the time-log dialog; the empty text for non-numbers. */
export function formatDuration(hours: unknown): string {
  if (typeof hours !== "number" || Number.isNaN(hours)) return "";
  const { whole, minutes } = splitHours(hours);
  return `${pad2(whole)}:${pad2(minutes)}`;
}

const CLOCK_FORM = /^(\d+):(\d|[0-5]\d)$/;
const DECIMAL_FORM = /^(\d+\.?\d*|\.\d+)$/;

/** What the user typed as hours ("1:30", "1.5", "1,5"); NaN when it is not a duration. */
export function parseDuration(text: unknown): number {
  if (typeof text !== "string" || text === "") return NaN;
  const value = text.trim().replace(",", ".");
  const clock = CLOCK_FORM.exec(value);
  if (clock) return Number(clock[1]) + Number(clock[2]) / 60;
  if (DECIMAL_FORM.test(value)) return Number(value);
  return NaN;
}
