// The week view's arithmetic: which days a week holds, what to ask the server for, goals, totals
// and the CSV text of an export.
import { addDays, format, getWeek, isValid, parseISO, setHours, startOfWeek } from "date-fns";
import type { TimeEntry, WorkingDays } from "../data/types";

export const DAY_FORMAT = "yyyy-MM-dd";

export const DEFAULT_WORKING_DAYS: WorkingDays = { "1": 8, "2": 8, "3": 8, "4": 8, "5": 8, "6": 0, "0": 0 };
export const DEFAULT_WEEKLY_GOAL = 40;

/** Monday to Sunday of the reference date's week, each at local midnight. */
export function weekDays(reference: Date): Date[] {
  // Noon keeps a day that starts or ends with a clock change on its own calendar day.
  const monday = startOfWeek(setHours(reference, 12), { weekStartsOn: 1 });
  return Array.from({ length: 7 }, (_, i) => addDays(monday, i));
}

/** The request range: the day before Monday to the day after Sunday (both left out of the view). */
export function weekRange(days: Date[]): { from: string; to: string } {
  return { from: format(addDays(days[0], -1), DAY_FORMAT), to: format(addDays(days[6], 1), DAY_FORMAT) };
}

/** Week number with weeks from Sunday and week 1 the one holding 1 January. */
export function weekNumber(reference: Date): number {
  return getWeek(reference, { weekStartsOn: 0, firstWeekContainsDate: 1 });
}

/** Monday 0 … Sunday 6 of today when the week holds it, else 0. */
export function todayIndex(days: Date[], now: Date): number {
  const today = format(now, DAY_FORMAT);
  const index = days.findIndex((d) => format(d, DAY_FORMAT) === today);
  return index < 0 ? 0 : index;
}

/** The entry's day as "yyyy-MM-dd", or null when its date cannot be read. */
export function entryDay(entry: TimeEntry): string | null {
  const date = parseISO(entry.spent_on);
  return isValid(date) ? format(date, DAY_FORMAT) : null;
}

/** The entries that fall on one of the days, in the order received. */
export function entriesOfWeek(entries: TimeEntry[], days: Date[]): TimeEntry[] {
  const keys = new Set(days.map((d) => format(d, DAY_FORMAT)));
  return entries.filter((e) => {
    const day = entryDay(e);
    return day !== null && keys.has(day);
  });
}

export function entriesOfDay(entries: TimeEntry[], day: Date): TimeEntry[] {
  const key = format(day, DAY_FORMAT);
  return entries.filter((e) => entryDay(e) === key);
}

export function totalHours(entries: TimeEntry[]): number {
  return entries.reduce((sum, e) => sum + e.hours, 0);
}

export function weeklyGoal(goal: number | null | undefined): number {
  return goal ? goal : DEFAULT_WEEKLY_GOAL;
}

export function dayGoal(workingDays: WorkingDays | null | undefined, day: Date): number {
  const table = workingDays ?? DEFAULT_WORKING_DAYS;
  const hours = table[String(day.getDay())];
  return typeof hours === "number" ? hours : 0;
}

export function progressPercent(total: number, goal: number): number {
  return goal > 0 ? Math.min((total / goal) * 100, 100) : 0;
}

function quoted(field: string): string {
  return `"${field.replaceAll('"', '""')}"`;
}

/** The CSV text: an unquoted header, then one quoted line per entry, lines joined by "\n". */
export function buildCsv(header: string[], entries: TimeEntry[]): string {
  const lines = entries.map((e) =>
    [
      entryDay(e) ?? e.spent_on,
      e.project?.name ?? "N/A",
      issueSubject(e) ?? (e.comments || "N/A"),
      String(e.hours),
      e.activity?.name ?? "N/A",
    ]
      .map(quoted)
      .join(","),
  );
  return [header.join(","), ...lines].join("\n");
}

/** A time entry's issue reference names its subject only when the server added one. */
export function issueSubject(entry: TimeEntry): string | null {
  const subject: unknown = entry.issue ? (entry.issue as unknown as Record<string, unknown>).subject : null;
  return typeof subject === "string" && subject !== "" ? subject : null;
}

const BOM = [0xef, 0xbb, 0xbf];

/** The file's bytes: the UTF-8 byte-order mark, then the text in UTF-8. */
export function csvBytes(text: string): Uint8Array {
  const body = new TextEncoder().encode(text);
  const bytes = new Uint8Array(BOM.length + body.length);
  bytes.set(BOM, 0);
  bytes.set(body, BOM.length);
  return bytes;
}

/** The current local time as "yyyyMMdd_HHmm", for suggested file names. */
export function fileStamp(now: Date): string {
  return format(now, "yyyyMMdd_HHmm");
}
