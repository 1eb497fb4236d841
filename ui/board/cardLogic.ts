// What a card derives from its issue: the priority colours, the due-soon mark, progress and the browser URL.
import type { PriorityColors } from "../data/types";

export interface PriorityStyle {
  backgroundColor: string;
  color: string;
  borderColor: string;
}

const RED: PriorityStyle = {
  backgroundColor: "rgba(239, 68, 68, 0.10)",
  color: "#ef4444",
  borderColor: "rgba(239, 68, 68, 0.2)",
};
const GREY: PriorityStyle = {
  backgroundColor: "rgba(100, 116, 139, 0.10)",
  color: "#64748b",
  borderColor: "rgba(100, 116, 139, 0.2)",
};
const BLUE: PriorityStyle = {
  backgroundColor: "rgba(59, 130, 246, 0.10)",
  color: "#3b82f6",
  borderColor: "rgba(59, 130, 246, 0.2)",
};

const HIGH_WORDS = ["urgente", "inmediata", "high", "alta", "crítica", "critical"];
const LOW_WORDS = ["baja", "low"];
const HEX_COLOUR = /^#[0-9a-fA-F]{6}$/;

export function priorityStyle(
  priority: { id: number; name: string | null } | null | undefined,
  colors: PriorityColors | null | undefined,
): PriorityStyle {
  const custom = priority ? colors?.[String(priority.id)] : undefined;
  if (custom && HEX_COLOUR.test(custom)) {
    return { backgroundColor: `${custom}15`, color: custom, borderColor: `${custom}30` };
  }
  const name = (priority?.name ?? "").toLowerCase();
  if (HIGH_WORDS.some((word) => name.includes(word))) return RED;
  if (LOW_WORDS.some((word) => name.includes(word))) return GREY;
  return BLUE;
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
