import type { NavEntry } from "../data/useRedmine";

export type { NavEntry };

/**
 * The stored stack is whatever JSON was saved; only a list of {id, subject} entries is taken,
 * anything else counts as no stack so the board never walks into a malformed entry.
 */
export function parseNavStack(value: unknown): NavEntry[] | null {
  if (!Array.isArray(value)) return null;
  const entries: NavEntry[] = [];
  for (const item of value) {
    if (typeof item !== "object" || item === null) return null;
    const { id, subject } = item as Record<string, unknown>;
    if (typeof id !== "number" || typeof subject !== "string") return null;
    entries.push({ id, subject });
  }
  return entries;
}
