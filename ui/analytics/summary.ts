// The figures of the analytics view and its report, as pure functions of the entries, the range, the
// rate and the two fallback names (which carry the interface language).
import {
  addMonths,
  eachDayOfInterval,
  endOfDay,
  endOfMonth,
  format,
  startOfDay,
  startOfMonth,
} from "date-fns";
import type { TimeEntry } from "../data/useRedmine";
import { DAY_FORMAT, entryDay } from "../time/weekLogic";

export interface DateRange {
  from: Date;
  to: Date;
}

export interface DayHours {
  /** "dd/MM" */
  date: string;
  /** "dd" */
  shortLabel: string;
  hours: number;
}

export interface NamedHours {
  name: string;
  hours: number;
}

export interface Summary {
  totalHours: number;
  avgDaily: number;
  projectCount: number;
  estimatedRevenue: number;
  dayCount: number;
  dailyData: DayHours[];
  /** The day with the most hours, the earliest of equals; null only for an empty range. */
  peakDay: DayHours | null;
  projectData: NamedHours[];
  activityData: NamedHours[];
}

/** The names given to entries without a project or without an activity. */
export interface FallbackNames {
  withoutProject: string;
  withoutActivity: string;
}

export const CHART_COLORS = [
  "#3b82f6",
  "#10b981",
  "#f59e0b",
  "#ef4444",
  "#8b5cf6",
  "#ec4899",
  "#06b6d4",
  "#f97316",
] as const;

/** Activities start three colours on, at red, so the two donuts do not look alike. */
const ACTIVITY_COLOR_OFFSET = 3;

export function projectColor(index: number): string {
  return CHART_COLORS[index % CHART_COLORS.length];
}

export function activityColor(index: number): string {
  return CHART_COLORS[(index + ACTIVITY_COLOR_OFFSET) % CHART_COLORS.length];
}

/** The whole calendar month holding `day`, from its first instant to its last. */
export function monthRange(day: Date): DateRange {
  return { from: startOfMonth(day), to: endOfMonth(day) };
}

/** The whole month before (-1) or after (+1) the month of the range's start; the end plays no part. */
export function shiftMonth(range: DateRange, months: number): DateRange {
  return monthRange(addMonths(startOfMonth(range.from), months));
}

/** A calendar selection with both ends as a range of whole days; null while either end is open. */
export function selectedRange(selection: { from?: Date; to?: Date } | undefined): DateRange | null {
  if (!selection?.from || !selection.to) return null;
  return { from: startOfDay(selection.from), to: endOfDay(selection.to) };
}

/** An entry's hours as a number; anything that does not read as one counts as 0. */
export function entryHours(entry: Pick<TimeEntry, "hours">): number {
  const raw: unknown = entry.hours;
  const value = typeof raw === "number" ? raw : parseFloat(String(raw));
  return Number.isFinite(value) ? value : 0;
}

export function parseRate(rate: string): number {
  const value = parseFloat(rate);
  return Number.isFinite(value) ? value : 0;
}

/** A share of the total in percent; an empty total divides by 1 so nothing becomes NaN. */
export function sharePercent(hours: number, totalHours: number): number {
  return (hours / (totalHours || 1)) * 100;
}

export function rangeDays(range: DateRange): Date[] {
  if (range.from > range.to) return [];
  return eachDayOfInterval({ start: range.from, end: range.to });
}

/** Hours summed per name, largest first; equal sums keep the order in which names first appear. */
function splitByName(entries: TimeEntry[], nameOf: (entry: TimeEntry) => string): NamedHours[] {
  const sums = new Map<string, number>();
  for (const entry of entries) {
    const name = nameOf(entry);
    sums.set(name, (sums.get(name) ?? 0) + entryHours(entry));
  }
  // Array.prototype.sort is stable, and a Map iterates in insertion order.
  return [...sums].map(([name, hours]) => ({ name, hours })).sort((a, b) => b.hours - a.hours);
}

function dailyHours(entries: TimeEntry[], days: Date[]): DayHours[] {
  const byDay = new Map<string, number>();
  for (const entry of entries) {
    const key = entryDay(entry);
    if (key === null) continue;
    byDay.set(key, (byDay.get(key) ?? 0) + entryHours(entry));
  }
  return days.map((day) => ({
    date: format(day, "dd/MM"),
    shortLabel: format(day, "dd"),
    hours: byDay.get(format(day, DAY_FORMAT)) ?? 0,
  }));
}

function peakOf(days: DayHours[]): DayHours | null {
  let peak: DayHours | null = null;
  for (const day of days) if (!peak || day.hours > peak.hours) peak = day;
  return peak;
}

export function summarize(
  entries: TimeEntry[],
  range: DateRange,
  rate: string,
  names: FallbackNames,
): Summary {
  const totalHours = entries.reduce((sum, entry) => sum + entryHours(entry), 0);
  const days = rangeDays(range);
  const dailyData = dailyHours(entries, days);
  return {
    totalHours,
    avgDaily: entries.length > 0 && days.length > 0 ? totalHours / days.length : 0,
    // Entries without a project share the one value `undefined`.
    projectCount: new Set(entries.map((entry) => entry.project?.id)).size,
    estimatedRevenue: totalHours * parseRate(rate),
    dayCount: days.length,
    dailyData,
    peakDay: peakOf(dailyData),
    projectData: splitByName(entries, (entry) => entry.project?.name || names.withoutProject),
    activityData: splitByName(entries, (entry) => entry.activity?.name || names.withoutActivity),
  };
}
