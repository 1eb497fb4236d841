// What a card derives from its issue: the priority colours, the due-soon mark, progress and the browser URL.
import type { PriorityColors } from "../data/types";
import { colourBadge, DEFAULT_BADGE, storedColour, tintBadge, type BadgeStyle } from "../kit/priority-colour";

/** A card's priority colours: its badge, and the solid colour of the stripe along its edge. */
export interface PriorityStyle {
  badge: BadgeStyle;
  accent: string;
}

const RED = "#ef4444";
const GREY = "#64748b";
const BLUE = "#3b82f6";
const BY_NAME = {
  high: { badge: tintBadge(RED), accent: RED },
  low: { badge: tintBadge(GREY), accent: GREY },
};

const HIGH_WORDS = ["urgente", "inmediata", "high", "alta", "crítica", "critical"];
const LOW_WORDS = ["baja", "low"];

export function priorityStyle(
  priority: { id: number; name: string | null } | null | undefined,
  colors: PriorityColors | null | undefined,
): PriorityStyle {
  const stored = storedColour(colors, priority?.id);
  if (stored) return { badge: colourBadge(stored), accent: stored };
  const name = (priority?.name ?? "").toLowerCase();
  if (HIGH_WORDS.some((word) => name.includes(word))) return BY_NAME.high;
  if (LOW_WORDS.some((word) => name.includes(word))) return BY_NAME.low;
  return { badge: DEFAULT_BADGE, accent: BLUE };
}

const localDay = (date: Date) => date.getFullYear() * 10000 + (date.getMonth() + 1) * 100 + date.getDate();

/** A due date (a calendar day "yyyy-MM-dd", read in local time) of today or tomorrow. */
export function isDueSoon(dueDate: string | null | undefined, now: Date = new Date()): boolean {
  if (!dueDate) return false;
  const match = /^(\d{4})-(\d{2})-(\d{2})/.exec(dueDate);
  if (!match) return false;
  const due = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  if (Number.isNaN(due.getTime())) return false;
  const tomorrow = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1);
  const day = localDay(due);
  return day === localDay(now) || day === localDay(tomorrow);
}

export function progressRatio(spent: number, estimated: number): number {
  return estimated > 0 ? (spent / estimated) * 100 : 0;
}

/** The estimate as the native side sends it can carry float noise (1.1 → 1.100000023841858). */
export function formatHours(hours: number): string {
  return String(Number(hours.toFixed(2)));
}

export function issueUrl(serverUrl: string, issueId: number): string {
  return `${serverUrl.endsWith("/") ? serverUrl.slice(0, -1) : serverUrl}/issues/${issueId}`;
}
