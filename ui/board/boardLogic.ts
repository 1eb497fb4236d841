// The board's pure rules: which issues show where, paging, the stored card order, merging replies,
// and the optimistic moves with their undo. Kept free of React so each rule can be checked alone.
import type { BoardColumn, FilterData, Issue, NameId, NavEntry, SearchHit } from "../data/types";

/** A column as the board lays it out; one added in the editor has no display order yet. */
export type ColumnLike = Pick<BoardColumn, "id" | "title" | "status_id">;

export const PAGE_SIZE = 20;
export const INITIAL_LIMIT = 100;
export const POLL_LIMIT = 40;
export const POLL_INTERVAL_MS = 30_000;
export const SEARCH_DELAY_MS = 500;
export const SCROLL_SETTLE_MS = 150;
/** A search runs from this many characters on; shorter texts show the held issues. */
export const SEARCH_MIN_LENGTH = 2;

/** An issue as the board holds it; `category` is never sent by this system's native side. */
export type BoardIssue = Issue & { category?: NameId | null; spent_hours?: number | null };

/** null outside the subtask mode, "none" at its top level, else the id of the issue stepped into. */
export type Level = null | "none" | number;

export interface PageEntry {
  page: number;
  hasMore: boolean;
}
export type PageState = Record<string, PageEntry>;
export type ColumnCounts = Record<string, number>;

export const EMPTY_FILTERS: FilterData = { assigned_to: [], priority: [], category: [] };
export const FILTER_KEYS = ["assigned_to", "priority", "category"] as const;

export function levelValue(subtaskMode: boolean, navStack: readonly NavEntry[]): Level {
  if (!subtaskMode) return null;
  return navStack.length > 0 ? navStack[navStack.length - 1].id : "none";
}

/** What the board asks for as the first issue page of `project` at `level`. */
export function firstPageArgs(project: string, level: Level) {
  return { projectId: project, parentId: level, limit: INITIAL_LIMIT, offset: 0 };
}

/**
 * The counter the board asks for of each column bound to a status: the status as text, and the
 * arguments of that read (one issue, for its total).
 */
export function columnCounters(
  columns: readonly Pick<ColumnLike, "status_id">[],
  project: string,
  level: Level,
) {
  return columns
    .filter((column) => column.status_id !== null)
    .map((column) => {
      const status = String(column.status_id);
      return { status, args: { projectId: project, statusId: status, parentId: level, limit: 1, offset: 0 } };
    });
}

export function orderKey(projectId: number | string, level: Level): string {
  return `task_order_${projectId}_${String(level)}`;
}

export const isSearchActive = (text: string) => text.length >= SEARCH_MIN_LENGTH;

/** The stored order under `key`, or null when none is stored or the value is not a list. */
export function readStoredOrder(storage: Pick<Storage, "getItem">, key: string): unknown[] | null {
  const raw = storage.getItem(key);
  if (raw === null) return null;
  try {
    const parsed: unknown = JSON.parse(raw);
    if (Array.isArray(parsed)) return parsed as unknown[];
    console.warn("Ignoring stored card order that is not a list:", key);
  } catch {
    console.warn("Ignoring unreadable stored card order:", key);
  }
  return null;
}

/** Stable sort by position in `order`; issues absent from it follow, in their own order. */
export function sortByStoredOrder<T extends { id: number }>(
  issues: readonly T[],
  order: unknown[] | null,
): T[] {
  if (!order || order.length === 0) return [...issues];
  const position = new Map<unknown, number>();
  order.forEach((id, index) => {
    if (!position.has(id)) position.set(id, index);
  });
  return issues
    .map((issue, index) => ({ issue, index, rank: position.get(issue.id) ?? Infinity }))
    .sort((a, b) => a.rank - b.rank || a.index - b.index)
    .map((entry) => entry.issue);
}

const sameId = (a: unknown, b: unknown) => a !== null && a !== undefined && Number(a) === Number(b);

export interface VisibleInput {
  boardIssues: readonly BoardIssue[];
  searchResults: readonly BoardIssue[];
  searchText?: string;
  /** Whether a search is active, when the caller knows it without the text. */
  searching?: boolean;
  subtaskMode: boolean;
  navStack: readonly NavEntry[];
  filters: FilterData;
}

/** The issues the columns draw from, in list order. */
export function visibleIssues(input: VisibleInput): BoardIssue[] {
  const searching = input.searching ?? isSearchActive(input.searchText ?? "");
  let list: readonly BoardIssue[] = searching ? input.searchResults : input.boardIssues;
  if (input.subtaskMode && !searching) {
    const last = input.navStack[input.navStack.length - 1];
    list = last ? list.filter((i) => sameId(i.parent?.id, last.id)) : list.filter((i) => !i.parent);
  }
  for (const key of FILTER_KEYS) {
    const wanted = input.filters[key];
    if (wanted.length === 0) continue;
    const set = new Set(wanted);
    list = list.filter((issue) => {
      const member = issue[key];
      return member != null && set.has(String(member.id));
    });
  }
  // A child shows the status of its own held record, which moves and polls keep fresh.
  const heldStatus = new Map<number, NameId>();
  for (const held of input.boardIssues) if (held.status) heldStatus.set(held.id, held.status);
  return list.map((issue) => {
    if (!issue.children || issue.children.length === 0) return issue;
    let changed = false;
    const children = issue.children.map((child) => {
      const status = heldStatus.get(child.id);
      if (!status || status === child.status) return child;
      changed = true;
      return { ...child, status };
    });
    return changed ? { ...issue, children } : issue;
  });
}

/**
 * Redmine's issue lists ignore `include=children` (only one issue's details carry them), so an issue
 * without children gets the held issues whose parent it is, in list order. The same object comes back
 * for an issue that gains nothing, so unchanged cards skip rendering.
 */
export function withHeldChildren(list: readonly BoardIssue[], held: readonly BoardIssue[]): BoardIssue[] {
  const byParent = new Map<number, BoardIssue[]>();
  for (const issue of held) {
    const parent = issue.parent?.id;
    if (parent === undefined || parent === null) continue;
    const key = Number(parent);
    const siblings = byParent.get(key);
    if (siblings) siblings.push(issue);
    else byParent.set(key, [issue]);
  }
  if (byParent.size === 0) return list as BoardIssue[];
  return list.map((issue) => {
    if (issue.children && issue.children.length > 0) return issue;
    const children = byParent.get(issue.id);
    return children ? { ...issue, children } : issue;
  });
}

export interface ColumnView<C extends ColumnLike = ColumnLike> {
  column: C;
  /** Every displayed issue of the column's status, in list order. */
  issues: BoardIssue[];
  /** The current page's issues. */
  tasks: BoardIssue[];
  page: number;
  hasNextPage: boolean;
  total: number | "?";
}

export function pageOf(pageState: PageState, statusId: number | null): PageEntry {
  if (statusId === null) return { page: 1, hasMore: false };
  return pageState[String(statusId)] ?? { page: 1, hasMore: true };
}

/** Lays the displayed issues out into the columns and their current pages. */
export function columnViews<C extends ColumnLike>(
  columns: readonly C[],
  displayed: readonly BoardIssue[],
  pageState: PageState,
  counts: ColumnCounts,
  searching: boolean,
): ColumnView<C>[] {
  const byStatus = new Map<number, BoardIssue[]>();
  for (const issue of displayed) {
    if (!issue.status) continue;
    const key = Number(issue.status.id);
    const bucket = byStatus.get(key);
    if (bucket) bucket.push(issue);
    else byStatus.set(key, [issue]);
  }
  return columns.map((column) => {
    const statusId = column.status_id;
    const issues = statusId === null ? [] : (byStatus.get(Number(statusId)) ?? []);
    const { page, hasMore } = pageOf(pageState, statusId);
    const tasks = issues.slice((page - 1) * PAGE_SIZE, page * PAGE_SIZE);
    const hasNextPage = issues.length > page * PAGE_SIZE || (!searching && hasMore);
    const known = statusId === null ? undefined : counts[String(statusId)];
    const total = typeof known === "number" ? known : searching ? issues.length : "?";
    return { column, issues, tasks, page, hasNextPage, total };
  });
}

/** Displayed issues whose status no column shows. */
export function orphanCount(displayed: readonly BoardIssue[], columns: readonly ColumnLike[]): number {
  const bound = new Set(columns.filter((c) => c.status_id !== null).map((c) => Number(c.status_id)));
  return displayed.filter((issue) => issue.status && !bound.has(Number(issue.status.id))).length;
}

/** Whether the column needs a fetch before it can show page `page + 1`. */
export function needsFetchForNextPage(view: ColumnView, pageState: PageState, searching: boolean): boolean {
  const { hasMore } = pageOf(pageState, view.column.status_id);
  return (
    !searching &&
    view.column.status_id !== null &&
    view.issues.length < (view.page + 1) * PAGE_SIZE &&
    hasMore
  );
}

/** Every page back to 1, `hasMore` kept. */
export function resetPages(pageState: PageState): PageState {
  const out: PageState = {};
  for (const [key, entry] of Object.entries(pageState)) out[key] = { ...entry, page: 1 };
  return out;
}

/** After a load: every entry back to page 1, `hasMore` as the load's reply tells. */
export function pagesAfterLoad(pageState: PageState, hasMore: boolean): PageState {
  const out: PageState = {};
  for (const key of Object.keys(pageState)) out[key] = { page: 1, hasMore };
  return out;
}

/** Gives every bound status of `columns` an entry when it has none; the same object when nothing is added. */
export function ensurePages(pageState: PageState, columns: readonly ColumnLike[]): PageState {
  let out: PageState | null = null;
  for (const column of columns) {
    if (column.status_id === null) continue;
    const key = String(column.status_id);
    if (pageState[key] || out?.[key]) continue;
    out ??= { ...pageState };
    out[key] = { page: 1, hasMore: true };
  }
  return out ?? pageState;
}

export function countOfStatus(issues: readonly BoardIssue[], statusId: number): number {
  return issues.reduce((n, issue) => (issue.status && Number(issue.status.id) === statusId ? n + 1 : n), 0);
}

/** Appends the reply's issues that are not held yet; `added` tells how many were new. */
export function appendPage(
  held: BoardIssue[],
  reply: readonly BoardIssue[],
): { issues: BoardIssue[]; added: number } {
  const ids = new Set(held.map((i) => i.id));
  const fresh = reply.filter((issue) => {
    if (ids.has(issue.id)) return false;
    ids.add(issue.id);
    return true;
  });
  return { issues: fresh.length ? [...held, ...fresh] : held, added: fresh.length };
}

/**
 * Merges a poll reply without re-sorting: a held issue is replaced in place, a new one goes to the front.
 * Issues for which `keepHeld` is true (a local change the reply may not know of yet) stay as held. An
 * issue the reply carries unchanged keeps its held record, and a reply that changes nothing gives the
 * held list back as it is: a quiet poll then renders nothing.
 */
export function mergePoll(
  held: readonly BoardIssue[],
  reply: readonly BoardIssue[],
  keepHeld: (id: number) => boolean = () => false,
): BoardIssue[] {
  const out = [...held];
  const index = new Map(out.map((issue, i) => [issue.id, i]));
  const front: BoardIssue[] = [];
  let changed = false;
  for (const issue of reply) {
    const at = index.get(issue.id);
    if (at === undefined) {
      front.unshift(issue);
      index.set(issue.id, -1);
    } else if (at >= 0 && !keepHeld(issue.id) && JSON.stringify(out[at]) !== JSON.stringify(issue)) {
      out[at] = issue;
      changed = true;
    }
  }
  if (front.length) return [...front, ...out];
  return changed ? out : (held as BoardIssue[]);
}

/** A load reply laid over the held list: issues with an unconfirmed local change keep their held record. */
export function protectLocalChanges(
  reply: readonly BoardIssue[],
  held: readonly BoardIssue[],
  keepHeld: (id: number) => boolean,
): BoardIssue[] {
  const heldById = new Map(held.map((issue) => [issue.id, issue]));
  return reply.map((issue) => (keepHeld(issue.id) ? (heldById.get(issue.id) ?? issue) : issue));
}

const UNKNOWN_STATUS: NameId = { id: -1, name: "Desconocido" };

/** Search hits as board issues: the held record when there is one, else a bare issue from the hit. */
export function hitsToIssues(hits: readonly SearchHit[], held: readonly BoardIssue[]): BoardIssue[] {
  const heldById = new Map(held.map((issue) => [issue.id, issue]));
  return hits.map(
    (hit) =>
      heldById.get(hit.id) ?? {
        ...BARE_ISSUE,
        id: hit.id,
        subject: hit.title ?? "",
        project: { id: 0, name: hit.project?.name ?? null },
        status: hit.status ?? UNKNOWN_STATUS,
      },
  );
}

/** An issue with nothing known but what its caller adds. */
export const BARE_ISSUE: Omit<BoardIssue, "id" | "subject"> = {
  project: null,
  tracker: null,
  status: null,
  priority: null,
  author: null,
  assigned_to: null,
  description: null,
  start_date: null,
  due_date: null,
  done_ratio: null,
  estimated_hours: null,
  created_on: null,
  updated_on: null,
  children: null,
  journals: null,
  attachments: null,
  parent: null,
};

const withStatus = <T extends { status: NameId | null }>(item: T, statusId: number): T => ({
  ...item,
  status: { ...(item.status ?? { name: null }), id: statusId },
});

/** The status change shown before Redmine confirms it: the issue and every child entry of that id. */
export function applyStatus(issues: readonly BoardIssue[], issueId: number, statusId: number): BoardIssue[] {
  return issues.map((issue) => {
    let next = issue.id === issueId ? withStatus(issue, statusId) : issue;
    if (issue.children?.some((c) => c.id === issueId)) {
      next = {
        ...next,
        children: issue.children.map((c) => (c.id === issueId ? withStatus(c, statusId) : c)),
      };
    }
    return next;
  });
}

/**
 * Undoes one refused status change: the issue and its child entries take back their status from
 * `before`; every other issue keeps what it has now, so concurrent changes survive.
 */
export function revertStatus(
  current: readonly BoardIssue[],
  before: readonly BoardIssue[],
  issueId: number,
): BoardIssue[] {
  const old = before.find((i) => i.id === issueId);
  const oldChild = new Map<number, Issue>();
  for (const issue of before)
    for (const c of issue.children ?? []) if (c.id === issueId) oldChild.set(issue.id, c);
  return current.map((issue) => {
    let next = issue.id === issueId && old ? { ...issue, status: old.status } : issue;
    const prevChild = oldChild.get(issue.id);
    if (prevChild && issue.children) {
      next = {
        ...next,
        children: issue.children.map((c) => (c.id === issueId ? { ...c, status: prevChild.status } : c)),
      };
    }
    return next;
  });
}

/** Puts an issue back as it was in `before`: its old record, just ahead of the issue that followed it. */
export function restoreIssue(
  current: readonly BoardIssue[],
  before: readonly BoardIssue[],
  issueId: number,
): BoardIssue[] {
  const at = before.findIndex((i) => i.id === issueId);
  if (at < 0) return [...current];
  const rest = current.filter((i) => i.id !== issueId);
  const nextId = before.slice(at + 1).find((i) => rest.some((r) => r.id === i.id))?.id;
  const insertAt = nextId === undefined ? rest.length : rest.findIndex((i) => i.id === nextId);
  rest.splice(insertAt, 0, before[at]);
  return rest;
}

/**
 * Takes back one change that Redmine did not make: the issue's record and place as in `before`, and its
 * entries in other issues' children their status from then. Every other issue keeps what it has now.
 */
export function undoIssue(
  current: readonly BoardIssue[],
  before: readonly BoardIssue[],
  issueId: number,
): BoardIssue[] {
  return revertStatus(restoreIssue(current, before, issueId), before, issueId);
}

export function arrayMove<T>(list: readonly T[], from: number, to: number): T[] {
  const out = [...list];
  const [item] = out.splice(from, 1);
  out.splice(to, 0, item);
  return out;
}

/** Moves the issue to the target card's position, or to the end when `targetId` is null. */
export function moveToStatus(
  issues: readonly BoardIssue[],
  issueId: number,
  statusId: number,
  targetId: number | null,
): BoardIssue[] {
  const issue = issues.find((i) => i.id === issueId);
  if (!issue) return [...issues];
  const rest = issues.filter((i) => i.id !== issueId);
  const moved = withStatus(issue, statusId);
  const at = targetId === null ? -1 : rest.findIndex((i) => i.id === targetId);
  if (at < 0) rest.push(moved);
  else rest.splice(at, 0, moved);
  return rest;
}

/** Moves the issue to `statusId` as the last of that status's issues in the list. */
export function moveToColumnEnd(
  issues: readonly BoardIssue[],
  issueId: number,
  statusId: number,
): BoardIssue[] {
  const issue = issues.find((i) => i.id === issueId);
  if (!issue) return [...issues];
  const rest = issues.filter((i) => i.id !== issueId);
  let last = -1;
  rest.forEach((i, index) => {
    if (i.status && Number(i.status.id) === statusId) last = index;
  });
  rest.splice(last + 1, 0, withStatus(issue, statusId));
  return rest;
}

/** Moves one issue to the position of another, the issues between shifting by one. */
export function moveToCard(issues: readonly BoardIssue[], issueId: number, targetId: number): BoardIssue[] {
  const from = issues.findIndex((i) => i.id === issueId);
  const to = issues.findIndex((i) => i.id === targetId);
  if (from < 0 || to < 0 || from === to) return issues as BoardIssue[];
  return arrayMove(issues, from, to);
}

/** Counters after a confirmed change from status `from` to status `to`. */
export function bumpCounts(counts: ColumnCounts, from: number | null | undefined, to: number): ColumnCounts {
  const out = { ...counts };
  if (from !== null && from !== undefined) {
    const key = String(from);
    if (typeof out[key] === "number" && out[key] !== 0) out[key] -= 1;
  }
  const key = String(to);
  out[key] = typeof out[key] === "number" && out[key] !== 0 ? out[key] + 1 : 1;
  return out;
}

/** The filter object of a saved view; a missing or malformed list counts as empty. */
export function filterFromSaved(data: unknown): FilterData {
  const source = (typeof data === "object" && data !== null ? data : {}) as Record<string, unknown>;
  const list = (value: unknown) => (Array.isArray(value) ? value.map(String) : []);
  return {
    assigned_to: list(source.assigned_to),
    priority: list(source.priority),
    category: list(source.category),
  };
}

export const hasAnyFilter = (filters: FilterData) => FILTER_KEYS.some((key) => filters[key].length > 0);

/** Toggles `id` in `selected`: removed when present, else appended. */
export function toggleValue(selected: readonly string[], id: string): string[] {
  return selected.includes(id) ? selected.filter((v) => v !== id) : [...selected, id];
}

export { LocalChanges } from "../data/issueChange";

/** Hands out request numbers and tells whether a reply still belongs to the newest request. */
export class LatestOnly {
  private issued = 0;

  next(): number {
    this.issued += 1;
    return this.issued;
  }

  /** Invalidates every request issued so far. */
  cancel(): void {
    this.issued += 1;
  }

  /** The newest ticket, to check later whether anything newer was issued. */
  current(): number {
    return this.issued;
  }

  isCurrent(ticket: number): boolean {
    return ticket === this.issued;
  }
}
