import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import type { Issue } from "../data/types";
import { BARE_ISSUE, type BoardIssue, type ColumnView } from "./boardLogic";
import type { EditingColumn } from "./ColumnEditor";
import { useBoardColumns } from "./useBoardColumns";
import { useBoardDrag } from "./useBoardDrag";
import type { StatusMove } from "./useIssueMoves";
import { useBoardIssues } from "./useBoardIssues";
import { useBoardSearch } from "./useBoardSearch";
import { useColumnPages } from "./useColumnPages";
import { useColumnScroller, useScrollEdges } from "./useColumnScroller";

const issue = (id: number, status: number): BoardIssue => ({
  ...BARE_ISSUE,
  id,
  subject: `Issue ${id}`,
  status: { id: status, name: `S${status}` },
});
const ids = (list: readonly Issue[]) => list.map((i) => i.id);

/** A `getWithCache` whose replies are answered by hand, in any order. */
function heldReplies() {
  const pending: { args: Record<string, unknown>; answer: (reply: { issues: BoardIssue[] }) => void }[] = [];
  const getWithCache = vi.fn(
    <T,>(_cmd: string, args: Record<string, unknown>, callback: (reply: T) => void): Promise<void> => {
      pending.push({ args, answer: callback as (reply: { issues: BoardIssue[] }) => void });
      return Promise.resolve();
    },
  );
  return { pending, api: { getWithCache } as never };
}

beforeEach(() => localStorage.clear());
afterEach(() => vi.useRealTimers());

describe("useBoardIssues", () => {
  it("loads in the stored order, drops a superseded load and stores the order of the loaded level", () => {
    localStorage.setItem("task_order_1_null", JSON.stringify([3, 1]));
    const { result } = renderHook(() => useBoardIssues("1"));
    const { pending, api } = heldReplies();
    const onLoaded = vi.fn();
    let current = true;
    act(() => result.current.loadFirstPage(api, "1", null, () => current, onLoaded));
    act(() => pending[0].answer({ issues: [issue(1, 1), issue(2, 1), issue(3, 1)] }));
    expect(ids(result.current.issues)).toEqual([3, 1, 2]);
    expect(onLoaded).toHaveBeenCalledWith(false);
    expect(JSON.parse(localStorage.getItem("task_order_1_null")!)).toEqual([3, 1, 2]);
    expect(result.current.isLoadedFor("1", null)).toBe(true);

    act(() => result.current.loadFirstPage(api, "1", null, () => current, onLoaded));
    current = false;
    act(() => pending[1].answer({ issues: [issue(9, 1)] }));
    expect(ids(result.current.issues)).toEqual([3, 1, 2]);
  });

  it("polls only the loaded level; an older poll reply and one that predates a local change lose", () => {
    const { result } = renderHook(() => useBoardIssues("1"));
    const { pending, api } = heldReplies();
    act(() =>
      result.current.loadFirstPage(
        api,
        "1",
        null,
        () => true,
        () => {},
      ),
    );
    act(() => pending[0].answer({ issues: [issue(1, 1), issue(2, 1)] }));

    act(() => result.current.poll(api, "1", "none"));
    expect(pending).toHaveLength(1);

    act(() => result.current.poll(api, "1", null));
    act(() => result.current.poll(api, "1", null));
    act(() => pending[1].answer({ issues: [issue(5, 1)] }));
    expect(ids(result.current.issues)).toEqual([1, 2]);

    act(() => result.current.changes.begin(2));
    act(() => pending[2].answer({ issues: [issue(2, 3), issue(6, 1)] }));
    expect(ids(result.current.issues)).toEqual([6, 1, 2]);
    expect(result.current.issues[2].status?.id).toBe(1);
  });
});

describe("useBoardSearch", () => {
  it("searches after 500 ms of quiet, never lets an older reply win, and clears on a short text", async () => {
    vi.useFakeTimers();
    const replies: ((hits: never[]) => void)[] = [];
    const search = vi.fn(() => new Promise<never[]>((resolve) => replies.push(resolve)));
    const held = [issue(1, 1)];
    const { result } = renderHook(() => useBoardSearch(search, "1", held, true));

    act(() => result.current.onTextChange("ab"));
    expect(result.current.isSearching).toBe(true);
    act(() => {
      vi.advanceTimersByTime(499);
    });
    expect(search).not.toHaveBeenCalled();
    act(() => {
      vi.advanceTimersByTime(1);
    });
    act(() => result.current.onTextChange("abc"));
    act(() => {
      vi.advanceTimersByTime(500);
    });
    expect(search.mock.calls).toEqual([
      ["ab", "1"],
      ["abc", "1"],
    ]);
    await act(async () => {
      replies[1]([{ id: 1, title: "x", project: { name: null } }] as never[]);
      await Promise.resolve();
    });
    await act(async () => {
      replies[0]([{ id: 2, title: "y", project: { name: null } }] as never[]);
      await Promise.resolve();
    });
    expect(ids(result.current.searchResults)).toEqual([1]);
    expect(result.current.searchResults[0]).toBe(held[0]);
    expect(result.current.isSearching).toBe(false);

    act(() => result.current.onTextChange("a"));
    expect(result.current.searchResults).toEqual([]);
    expect(result.current.isSearching).toBe(false);
  });
});

describe("useColumnPages", () => {
  it("turns pages locally while the held issues fill them and fetches once per column at a time", async () => {
    const held = {
      issuesRef: { current: Array.from({ length: 45 }, (_, i) => issue(i + 1, 1)) },
      commit: vi.fn(),
      loads: { current: () => 1, isCurrent: () => true } as never,
    };
    const setCounts = vi.fn();
    const column: EditingColumn = { id: "todo", title: "To do", status_id: 1 };
    let answer: (page: unknown) => void = () => {};
    const getIssues = vi.fn(() => new Promise((resolve) => (answer = resolve)));
    const source = {
      current: {
        api: { getIssues, isRedmineReady: true } as never,
        projectKey: "1",
        level: null,
        searchText: "",
      },
    };
    const view = (page: number): ColumnView<EditingColumn> => ({
      column,
      issues: held.issuesRef.current,
      tasks: [],
      page,
      hasNextPage: true,
      total: 40,
    });
    const views = { current: [view(1)] };
    const { result } = renderHook(() =>
      useColumnPages(held, { columnsRef: { current: [column] }, setCounts }, source, views),
    );

    await act(async () => {
      result.current.onNextPage(column);
      await Promise.resolve();
    });
    expect(getIssues).not.toHaveBeenCalled();
    expect(result.current.pageState["1"]).toEqual({ page: 2, hasMore: true });

    views.current = [view(2)];
    act(() => {
      result.current.onNextPage(column);
      result.current.onNextPage(column);
    });
    expect(getIssues.mock.calls).toEqual([["1", "1", null, 20, 45]]);
    expect(result.current.loadingMoreStatus).toBe(1);
    await act(async () => {
      answer({ issues: [issue(30, 1)], total_count: 46 });
      await Promise.resolve();
    });
    expect(held.commit).toHaveBeenCalledOnce();
    expect(result.current.pageState["1"]).toEqual({ page: 3, hasMore: false });
    expect(result.current.loadingMoreStatus).toBeNull();

    act(() => result.current.onPrevPage(column));
    act(() => result.current.afterLoad(true));
    expect(result.current.pageState["1"]).toEqual({ page: 1, hasMore: true });
  });
});

describe("useBoardDrag", () => {
  const columns = [
    { id: "todo", title: "To do", status_id: 1 },
    { id: "done", title: "Done", status_id: 3 },
  ];
  const setup = (paused = false) => {
    const held = {
      issuesRef: { current: [issue(1, 1), issue(2, 1), issue(3, 3)] },
      commit: vi.fn(),
      changes: { begin: vi.fn(), end: vi.fn() } as never,
    };
    held.commit.mockImplementation((next: BoardIssue[]) => (held.issuesRef.current = next));
    const move = vi.fn((_: StatusMove) => {});
    const { result } = renderHook(() =>
      useBoardDrag(
        held,
        { columnsRef: { current: columns } },
        move,
        () => paused,
        (id) => `moved ${id}`,
      ),
    );
    return { held, move, result };
  };
  const slot = (column: string, status: number | null, before: number | null) => ({ column, status, before });

  it("shows the card in the slot it is over, and a drop there sends one change with the place kept", () => {
    const { held, move, result } = setup();
    let started = false;
    act(() => void (started = result.current.start(1)));
    expect(started).toBe(true);
    expect(result.current.activeDragId).toBe(1);
    act(() => result.current.over(slot("done", 3, 3)));
    expect(ids(held.issuesRef.current)).toEqual([2, 1, 3]);
    expect(held.issuesRef.current[1].status?.id).toBe(3);
    // The same slot again changes nothing.
    const shown = held.issuesRef.current;
    act(() => result.current.over(slot("done", 3, 3)));
    expect(held.issuesRef.current).toBe(shown);
    act(() => result.current.drop(slot("done", 3, 3)));
    expect(move).toHaveBeenCalledOnce();
    const sent = move.mock.calls[0][0];
    expect(sent).toMatchObject({ issueId: 1, statusId: 3, former: 1, success: "moved 1" });
    expect(ids(sent.before)).toEqual([1, 2, 3]);
    expect(ids(sent.place(held.issuesRef.current))).toEqual([2, 1, 3]);
    expect(result.current.activeDragId).toBeNull();
  });

  it("a drop at a column's end makes the card its last, after issues of that status further on", () => {
    const { held, move, result } = setup();
    held.issuesRef.current = [issue(1, 1), issue(3, 3), issue(4, 3), issue(2, 1)];
    act(() => void result.current.start(1));
    act(() => result.current.over(slot("done", 3, null)));
    expect(ids(held.issuesRef.current)).toEqual([3, 4, 1, 2]);
    act(() => result.current.drop(slot("done", 3, null)));
    expect(ids(move.mock.calls[0][0].place(held.issuesRef.current))).toEqual([3, 4, 1, 2]);
  });

  it.each([
    ["a cancel", (r: ReturnType<typeof setup>["result"]) => r.current.cancel()],
    ["a drop outside the columns", (r: ReturnType<typeof setup>["result"]) => r.current.drop(null)],
    [
      "a drop on a column bound to no status",
      (r: ReturnType<typeof setup>["result"]) => r.current.drop(slot("loose", null, null)),
    ],
  ])("%s puts the card back and sends nothing", (_, end) => {
    const { held, move, result } = setup();
    act(() => void result.current.start(1));
    act(() => result.current.over(slot("done", 3, null)));
    expect(ids(held.issuesRef.current)).toEqual([2, 3, 1]);
    act(() => end(result));
    expect(ids(held.issuesRef.current)).toEqual([1, 2, 3]);
    expect(held.issuesRef.current[0].status?.id).toBe(1);
    expect(move).not.toHaveBeenCalled();
    expect((held.changes as unknown as { end: Mock }).end).toHaveBeenCalledWith(1);
  });

  it("reorders within its column without a request, and does nothing while paused", () => {
    const { held, move, result } = setup();
    act(() => void result.current.start(2));
    act(() => result.current.drop(slot("todo", 1, 1)));
    expect(ids(held.issuesRef.current)).toEqual([2, 1, 3]);
    expect(move).not.toHaveBeenCalled();

    const still = setup(true);
    let started = true;
    act(() => void (started = still.result.current.start(1)));
    expect(started).toBe(false);
    expect(still.result.current.activeDragId).toBeNull();
  });
});

describe("useColumnScroller and useScrollEdges", () => {
  it("tells which ways the row can scroll and the column in view once scrolling settles", () => {
    vi.useFakeTimers();
    const row = document.createElement("div");
    for (let i = 0; i < 3; i++) row.appendChild(document.createElement("section"));
    Object.defineProperties(row, { clientWidth: { value: 400 }, scrollWidth: { value: 1000 } });
    Object.defineProperty(row.firstElementChild, "offsetWidth", { value: 300 });
    const { result, rerender } = renderHook(
      ({ count }) => {
        const scroller = useColumnScroller(count);
        scroller.rowRef.current = row;
        return { ...scroller, ...useScrollEdges(scroller.rowRef, count) };
      },
      { initialProps: { count: 0 } },
    );
    rerender({ count: 3 });
    act(() => {
      vi.advanceTimersByTime(20);
    });
    expect([result.current.canScrollLeft, result.current.canScrollRight]).toEqual([false, true]);
    row.scrollLeft = 600;
    act(() => {
      row.dispatchEvent(new Event("scroll"));
      vi.advanceTimersByTime(150);
    });
    expect([
      result.current.canScrollLeft,
      result.current.canScrollRight,
      result.current.currentColumnIndex,
    ]).toEqual([true, false, 2]);
  });
});

describe("useBoardColumns", () => {
  it("clears the counters, and draws nothing anew when there are none to clear", () => {
    let renders = 0;
    const { result } = renderHook(() => {
      renders++;
      return useBoardColumns();
    });
    const before = renders;
    act(() => result.current.clearCounts());
    expect(renders).toBe(before);
    act(() => result.current.setCounts({ "1": 3 }));
    act(() => result.current.clearCounts());
    expect(result.current.counts).toEqual({});
  });
});
