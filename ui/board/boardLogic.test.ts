import { describe, expect, it, vi } from "vitest";
import type { NameId, SearchHit } from "../data/types";
import {
  BARE_ISSUE,
  EMPTY_FILTERS,
  LatestOnly,
  LocalChanges,
  appendPage,
  applyStatus,
  bumpCounts,
  columnViews,
  ensurePages,
  filterFromSaved,
  hitsToIssues,
  levelValue,
  mergePoll,
  moveToCard,
  moveToColumnEnd,
  moveToStatus,
  needsFetchForNextPage,
  orderKey,
  orphanCount,
  pagesAfterLoad,
  protectLocalChanges,
  readStoredOrder,
  resetPages,
  restoreIssue,
  revertStatus,
  sortByStoredOrder,
  toggleValue,
  visibleIssues,
  withHeldChildren,
  type BoardIssue,
  type ColumnLike,
  type VisibleInput,
} from "./boardLogic";

const ref = (id: number, name: string | null = null): NameId => ({ id, name });

function issue(id: number, status: number | null, extra: Partial<BoardIssue> = {}): BoardIssue {
  return {
    ...BARE_ISSUE,
    id,
    subject: `Issue ${id}`,
    project: ref(1, "Demo"),
    status: status === null ? null : ref(status, `S${status}`),
    priority: ref(2, "Normal"),
    ...extra,
  };
}

const ids = (list: readonly { id: number }[]) => list.map((i) => i.id);
const col = (id: string, status_id: number | null): ColumnLike => ({
  id,
  title: id.toUpperCase(),
  status_id,
});
const statusOf = (list: readonly BoardIssue[], id: number) => list.find((i) => i.id === id)?.status?.id;

describe("level value and stored-order key", () => {
  it.each([
    [false, [], null, "task_order_7_null"],
    [false, [{ id: 3, subject: "x" }], null, "task_order_7_null"],
    [true, [], "none", "task_order_7_none"],
    [
      true,
      [
        { id: 3, subject: "a" },
        { id: 9, subject: "b" },
      ],
      9,
      "task_order_7_9",
    ],
  ])("subtask mode %s with stack %j", (mode, stack, level, key) => {
    expect(levelValue(mode, stack)).toBe(level);
    expect(orderKey(7, levelValue(mode, stack))).toBe(key);
  });
});

describe("stored card order", () => {
  const list = [issue(1, 1), issue(2, 1), issue(3, 2), issue(4, 2), issue(5, 1)];
  it.each([
    ["no order keeps the reply order", null, [1, 2, 3, 4, 5]],
    ["empty order keeps the reply order", [], [1, 2, 3, 4, 5]],
    ["ordered ids first, others after in reply order", [4, 2], [4, 2, 1, 3, 5]],
    ["ids no longer held are skipped", [99, 5, 1], [5, 1, 2, 3, 4]],
    ["text ids do not match numbers", ["4"], [1, 2, 3, 4, 5]],
    ["a repeated id keeps its first place", [3, 1, 3], [3, 1, 2, 4, 5]],
  ])("%s", (_label, order, expected) => {
    expect(ids(sortByStoredOrder(list, order))).toEqual(expected);
  });

  it.each([
    ["missing", null, null],
    ["a list", "[3,1]", [3, 1]],
    ["not JSON", "{oops", null],
    ["JSON but not a list", '{"a":1}', null],
  ])("reads a stored value that is %s", (_label, raw, expected) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(readStoredOrder({ getItem: () => raw }, "k")).toEqual(expected);
    warn.mockRestore();
  });
});

describe("visibleIssues", () => {
  const held = [
    issue(1, 1, { assigned_to: ref(5, "Ana"), priority: ref(3, "High") }),
    issue(2, 2, { parent: ref(1), assigned_to: ref(6, "Lucas") }),
    issue(3, 1, { parent: ref(1), priority: ref(3, "High") }),
    issue(4, 3, { parent: ref(2), assigned_to: ref(5, "Ana") }),
    issue(5, 1, { children: [issue(2, null), issue(3, 9)] }),
  ];
  const base: VisibleInput = {
    boardIssues: held,
    searchResults: [issue(4, 3), issue(77, -1)],
    searchText: "",
    subtaskMode: false,
    navStack: [],
    filters: EMPTY_FILTERS,
  };
  it.each<[string, Partial<VisibleInput>, number[]]>([
    ["everything held without mode or filters", {}, [1, 2, 3, 4, 5]],
    ["one character does not search", { searchText: "x" }, [1, 2, 3, 4, 5]],
    ["two characters show the search results", { searchText: "xy" }, [4, 77]],
    ["top level of the subtask mode hides issues with a parent", { subtaskMode: true }, [1, 5]],
    [
      "inside an issue only its direct subtasks",
      { subtaskMode: true, navStack: [{ id: 1, subject: "" }] },
      [2, 3],
    ],
    ["the level filter is off while searching", { subtaskMode: true, searchText: "ab" }, [4, 77]],
    ["assignee filter", { filters: { ...EMPTY_FILTERS, assigned_to: ["5"] } }, [1, 4]],
    ["filters combine", { filters: { ...EMPTY_FILTERS, assigned_to: ["5"], priority: ["3"] } }, [1]],
    [
      "an issue without the member fails a non-empty list",
      { filters: { ...EMPTY_FILTERS, assigned_to: ["6", "5"] } },
      [1, 2, 4],
    ],
    ["any category filters out everything", { filters: { ...EMPTY_FILTERS, category: ["1"] } }, []],
    [
      "filters apply to search results too",
      { searchText: "ab", filters: { ...EMPTY_FILTERS, assigned_to: ["5"] } },
      [],
    ],
  ])("%s", (_label, patch, expected) => {
    expect(ids(visibleIssues({ ...base, ...patch }))).toEqual(expected);
  });

  it("shows children with the status of their held record, leaving the held record alone", () => {
    const shown = visibleIssues(base).find((i) => i.id === 5)!;
    expect(shown.children!.map((c) => c.status?.id)).toEqual([2, 1]);
    expect(held[4].children!.map((c) => c.status?.id)).toEqual([undefined, 9]);
    // Unchanged issues keep their identity, so memoised cards do not redraw.
    expect(visibleIssues(base)[0]).toBe(held[0]);
  });
});

describe("withHeldChildren", () => {
  it("gives an issue without children the held issues whose parent it is, and keeps the rest as they are", () => {
    const held = [
      issue(1, 1),
      issue(2, 1, { parent: ref(1) }),
      issue(3, 2, { parent: ref(1) }),
      issue(4, 1, { parent: ref(9) }),
    ];
    const own = issue(5, 1, { children: [issue(6, 1)] });
    const out = withHeldChildren([held[0], held[1], own], [...held, own]);
    expect(ids(out[0].children!)).toEqual([2, 3]);
    expect(out[1]).toBe(held[1]);
    expect(out[2]).toBe(own);
    expect(withHeldChildren([held[0]], [held[0]])[0]).toBe(held[0]);
  });
});

describe("columns, pages and counters", () => {
  const many = Array.from({ length: 45 }, (_, i) => issue(i + 1, i < 25 ? 1 : 2));
  const columns = [col("todo", 1), col("doing", 2), col("empty", null)];

  it("lays issues into pages of 20 with counters", () => {
    const views = columnViews(columns, many, { "1": { page: 2, hasMore: false } }, { "2": 120 }, false);
    expect(views.map((v) => [v.issues.length, v.tasks.length, v.page, v.hasNextPage, v.total])).toEqual([
      [25, 5, 2, false, "?"],
      [20, 20, 1, true, 120],
      [0, 0, 1, false, "?"],
    ]);
    expect(ids(views[0].tasks)).toEqual([21, 22, 23, 24, 25]);
  });

  it.each([
    ["more held than the page", 25, { page: 1, hasMore: false }, false, true],
    ["server may hold more", 5, { page: 1, hasMore: true }, false, true],
    ["server has no more and all shown", 5, { page: 1, hasMore: false }, false, false],
    ["search ignores the server's hasMore", 5, { page: 1, hasMore: true }, true, false],
    ["search pages through hits", 25, { page: 1, hasMore: false }, true, true],
  ])("hasNextPage: %s", (_label, count, entry, searching, expected) => {
    const list = Array.from({ length: count }, (_, i) => issue(i + 1, 1));
    expect(columnViews([col("a", 1)], list, { "1": entry }, {}, searching)[0].hasNextPage).toBe(expected);
  });

  it("counts the column's issues while searching when no server count is known", () => {
    const list = [issue(1, 1), issue(2, 1)];
    expect(columnViews([col("a", 1)], list, {}, {}, true)[0].total).toBe(2);
    expect(columnViews([col("a", 1)], list, {}, { "1": 9 }, true)[0].total).toBe(9);
  });

  it("compares status ids as numbers", () => {
    const odd = [{ ...issue(1, 1), status: { id: "2" as unknown as number, name: null } }];
    expect(columnViews([col("a", 2)], odd, {}, {}, false)[0].issues).toHaveLength(1);
  });

  it.each([
    ["fetch when the held issues do not fill the next page", 25, true, false, true],
    ["no fetch when the next page is already held", 45, true, false, false],
    ["no fetch when the server has no more", 25, false, false, false],
    ["no fetch while searching", 25, true, true, false],
  ])("next page: %s", (_label, count, hasMore, searching, expected) => {
    const list = Array.from({ length: count }, (_, i) => issue(i + 1, 1));
    const state = { "1": { page: 1, hasMore } };
    const [view] = columnViews([col("a", 1)], list, state, {}, searching);
    expect(needsFetchForNextPage(view, state, searching)).toBe(expected);
  });

  it("resets pages, keeps or sets hasMore, and adds entries for new columns only", () => {
    const state = { "1": { page: 3, hasMore: false }, "2": { page: 2, hasMore: true } };
    expect(resetPages(state)).toEqual({ "1": { page: 1, hasMore: false }, "2": { page: 1, hasMore: true } });
    expect(pagesAfterLoad(state, true)).toEqual({
      "1": { page: 1, hasMore: true },
      "2": { page: 1, hasMore: true },
    });
    expect(ensurePages(state, [col("a", 1), col("b", 4), col("c", null)])).toEqual({
      ...state,
      "4": { page: 1, hasMore: true },
    });
    expect(ensurePages(state, [col("a", 1)])).toBe(state);
  });

  it.each<[string, ColumnLike[], BoardIssue[], number]>([
    [
      "unbound default columns count every displayed issue",
      [col("a", null), col("b", null)],
      [issue(1, 1), issue(2, 2)],
      2,
    ],
    ["no columns at all", [], [issue(1, 1)], 1],
    ["only statuses no column shows", [col("a", 1)], [issue(1, 1), issue(2, 2), issue(3, 3)], 2],
    ["search hits without a status count too", [col("a", 1)], [issue(1, 1), issue(9, -1)], 1],
    ["issues without any status are not counted", [col("a", 1)], [issue(1, null)], 0],
  ])("orphan count: %s", (_label, columns, list, expected) => {
    expect(orphanCount(list, columns)).toBe(expected);
  });
});

describe("merging replies", () => {
  it("poll: replaces held issues in place and puts new ones at the front, reversed", () => {
    const held = [issue(1, 1), issue(2, 1), issue(3, 2)];
    const changed = { ...issue(2, 2), subject: "changed" };
    const merged = mergePoll(held, [issue(10, 1), changed, issue(11, 1)]);
    expect(ids(merged)).toEqual([11, 10, 1, 2, 3]);
    expect(merged[3]).toBe(changed);
    expect(merged[2]).toBe(held[0]);
  });

  it("poll: unchanged issues keep their held records, and a quiet reply the held list", () => {
    const held = [issue(1, 1), issue(2, 1), issue(3, 2)];
    const copies = held.map((i) => structuredClone(i));
    expect(mergePoll(held, copies)).toBe(held);
    const merged = mergePoll(held, [copies[0], { ...copies[1], subject: "changed" }]);
    expect(merged[0]).toBe(held[0]);
    expect(merged[1].subject).toBe("changed");
    expect(merged[2]).toBe(held[2]);
  });

  it("poll: an issue with a newer local change keeps its held record", () => {
    const held = [issue(1, 3), issue(2, 1)];
    const merged = mergePoll(held, [issue(1, 1), issue(2, 2)], (id) => id === 1);
    expect([statusOf(merged, 1), statusOf(merged, 2)]).toEqual([3, 2]);
  });

  it("poll: a reply listing an issue twice adds it once", () => {
    expect(ids(mergePoll([issue(1, 1)], [issue(5, 1), issue(5, 1)]))).toEqual([5, 1]);
  });

  it("load: issues with an unconfirmed change keep the held record", () => {
    const held = [issue(1, 4)];
    const reply = [issue(1, 1), issue(2, 1)];
    expect(protectLocalChanges(reply, held, (id) => id === 1).map((i) => i.status?.id)).toEqual([4, 1]);
    expect(protectLocalChanges(reply, held, () => false)).toEqual(reply);
  });

  it("next page: appends only issues not held and tells how many were new", () => {
    const held = [issue(1, 1), issue(2, 1)];
    expect(appendPage(held, [issue(2, 1), issue(3, 1)])).toMatchObject({ added: 1 });
    expect(ids(appendPage(held, [issue(2, 1), issue(3, 1)]).issues)).toEqual([1, 2, 3]);
    expect(appendPage(held, [issue(1, 1)]).issues).toBe(held);
  });

  it("search hits: held issues as held, others from the hit with an unknown status when it has none", () => {
    const held = [issue(7, 2)];
    const hits: SearchHit[] = [
      { id: 7, title: "Bug #7: x", project: { name: "Demo" } },
      { id: 8, title: "Bug #8 (New): y", project: { name: "Demo" } },
      { id: 9, title: "z", project: { name: "Demo" }, status: ref(3, "Resolved") },
    ];
    const issues = hitsToIssues(hits, held);
    expect(issues[0]).toBe(held[0]);
    expect(issues[1]).toMatchObject({
      id: 8,
      subject: "Bug #8 (New): y",
      status: { id: -1, name: "Desconocido" },
    });
    expect(issues[1].project?.name).toBe("Demo");
    expect(issues[2].status).toEqual(ref(3, "Resolved"));
  });
});

describe("optimistic status changes and their undo", () => {
  const parent = issue(1, 1, { children: [issue(2, 1), issue(3, null)] });
  const held = [parent, issue(2, 1), issue(4, 2)];

  it("applies the new status to the issue and to child entries, creating a child's status", () => {
    const shown = applyStatus(held, 3, 5);
    expect(shown[0].children!.map((c) => c.status?.id)).toEqual([1, 5]);
    const moved = applyStatus(held, 2, 4);
    expect(statusOf(moved, 2)).toBe(4);
    expect(moved[1].status?.name).toBe("S1");
    expect(moved[0].children![0].status?.id).toBe(4);
    expect(moved[2]).toBe(held[2]);
  });

  it("undoes only the refused change, keeping a concurrent one", () => {
    const afterFirst = applyStatus(held, 2, 4);
    const afterBoth = applyStatus(afterFirst, 4, 3);
    const undone = revertStatus(afterBoth, held, 2);
    expect([statusOf(undone, 2), statusOf(undone, 4), undone[0].children![0].status?.id]).toEqual([1, 3, 1]);
  });

  it("counters: the old status goes down when non-zero, the new one up or to 1", () => {
    expect(bumpCounts({ "1": 5, "2": 3 }, 1, 2)).toEqual({ "1": 4, "2": 4 });
    expect(bumpCounts({ "1": 0 }, 1, 2)).toEqual({ "1": 0, "2": 1 });
    expect(bumpCounts({ "2": 0 }, undefined, 2)).toEqual({ "2": 1 });
  });
});

describe("drag moves", () => {
  // Columns: status 1 holds 1, 2, 3; status 2 holds 4, 5.
  const list = [issue(1, 1), issue(4, 2), issue(2, 1), issue(5, 2), issue(3, 1)];
  const byStatus = (l: BoardIssue[], s: number) => ids(l.filter((i) => i.status?.id === s));

  it.each<[string, (l: BoardIssue[]) => BoardIssue[], number[], number[]]>([
    [
      "over another column's card: shown at that card's place",
      (l) => moveToStatus(l, 2, 2, 5),
      [1, 3],
      [4, 2, 5],
    ],
    ["over a column: to the end of the list", (l) => moveToStatus(l, 1, 2, null), [2, 3], [4, 5, 1]],
    ["dropped on a column: after its last issue", (l) => moveToColumnEnd(l, 3, 2), [1, 2], [4, 5, 3]],
    ["within a column onto a card: takes its place", (l) => moveToCard(l, 3, 1), [3, 1, 2], [4, 5]],
    ["within a column downwards", (l) => moveToCard(l, 1, 3), [2, 3, 1], [4, 5]],
  ])("%s", (_label, move, one, two) => {
    const moved = move(list);
    expect(byStatus(moved, 1)).toEqual(one);
    expect(byStatus(moved, 2)).toEqual(two);
    expect(moved).toHaveLength(list.length);
  });

  it("a drop on a column that has no issue of that status puts it first of that status", () => {
    expect(ids(moveToColumnEnd(list, 1, 9))).toEqual([1, 4, 2, 5, 3]);
    expect(statusOf(moveToColumnEnd(list, 1, 9), 1)).toBe(9);
  });

  it("a refused move puts the card back where the drag began, keeping other changes", () => {
    const moved = moveToStatus(list, 2, 2, 5);
    const withPoll = mergePoll(moved, [issue(99, 1)]);
    const restored = restoreIssue(withPoll, list, 2);
    expect(ids(restored)).toEqual([99, 1, 4, 2, 5, 3]);
    expect(statusOf(restored, 2)).toBe(1);
  });

  it("restoring an issue whose follower is gone puts it at the end", () => {
    const moved = moveToStatus(list, 1, 2, null).filter((i) => i.id !== 3 && i.id !== 5);
    expect(ids(restoreIssue(moved, list, 5))).toEqual([4, 2, 1, 5]);
  });
});

describe("stale reply guards", () => {
  it("LatestOnly: only the newest ticket counts; cancel drops every one issued", () => {
    const gate = new LatestOnly();
    const first = gate.next();
    const second = gate.next();
    expect([gate.isCurrent(first), gate.isCurrent(second)]).toEqual([false, true]);
    gate.cancel();
    expect(gate.isCurrent(second)).toBe(false);
    expect(gate.isCurrent(gate.current())).toBe(true);
  });

  it("LocalChanges: a reply to a request sent before a change ended cannot undo it", () => {
    const changes = new LocalChanges();
    const beforeAnything = changes.stamp();
    changes.begin(7);
    const duringChange = changes.stamp();
    expect(changes.isNewer(7, duringChange)).toBe(true);
    expect(changes.isNewer(8, duringChange)).toBe(false);
    changes.end(7);
    const afterChange = changes.stamp();
    expect(changes.isNewer(7, beforeAnything)).toBe(true);
    expect(changes.isNewer(7, duringChange)).toBe(true);
    expect(changes.isNewer(7, afterChange)).toBe(false);
  });

  it("LocalChanges: overlapping changes of one issue stay pending until both end", () => {
    const changes = new LocalChanges();
    changes.begin(1);
    changes.begin(1);
    changes.end(1);
    const stamp = changes.stamp();
    expect(changes.isNewer(1, stamp)).toBe(true);
    changes.end(1);
    expect(changes.isNewer(1, changes.stamp())).toBe(false);
  });
});

describe("filters", () => {
  it.each([
    [
      { assigned_to: ["5"], priority: [2] },
      { assigned_to: ["5"], priority: ["2"], category: [] },
    ],
    [null, EMPTY_FILTERS],
    ["junk", EMPTY_FILTERS],
    [{ assigned_to: "5" }, EMPTY_FILTERS],
  ])("a saved view's data %j", (data, expected) => {
    expect(filterFromSaved(data)).toEqual(expected);
  });

  it("toggles a value in or out", () => {
    expect(toggleValue(["1", "2"], "1")).toEqual(["2"]);
    expect(toggleValue(["2"], "1")).toEqual(["2", "1"]);
  });
});
