// The board over a scripted host: how much React does while a card is dragged across columns (commits,
// and how many times each card component runs, counted through the developer-tools hook React reports
// every commit to, so the components carry no instrumentation; the figures are printed, the bound
// catches a card that starts re-rendering with every move again), and dragging with the pointer and
// the keyboard.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { BoardColumn, Issue, NavEntry } from "../data/types";
import { baseSettings, installDomShims } from "../shell/testing/fakeNative";
import { t } from "../i18n";
import { BARE_ISSUE } from "./boardLogic";

type Fiber = {
  tag: number;
  flags: number;
  actualStartTime?: number;
  type: unknown;
  child: Fiber | null;
  sibling: Fiber | null;
};

const counts = vi.hoisted(() => {
  const state = { commits: 0, renders: new Map<string, number>() };
  // A subtree React skipped keeps its fibers, flags and all; only fibers whose work started anew count.
  const started = new WeakMap<object, number | undefined>();
  const nameOf = (type: unknown): string => {
    if (typeof type === "function")
      return (type as { displayName?: string; name: string }).displayName ?? type.name;
    if (type && typeof type === "object") {
      const inner = type as { displayName?: string; type?: unknown; render?: unknown };
      return inner.displayName ?? nameOf(inner.type ?? inner.render);
    }
    return "";
  };
  const walk = (fiber: Fiber | null) => {
    for (let f = fiber; f; f = f.sibling) {
      // Function, forwardRef and memo components that ran in this commit (React's PerformedWork flag).
      const fresh = started.get(f) !== f.actualStartTime;
      started.set(f, f.actualStartTime);
      if (fresh && [0, 11, 14, 15].includes(f.tag) && (f.flags & 1) !== 0) {
        const name = nameOf(f.type);
        state.renders.set(name, (state.renders.get(name) ?? 0) + 1);
      }
      if (fresh) walk(f.child);
    }
  };
  (globalThis as Record<string, unknown>).__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    renderers: new Map(),
    inject: () => 1,
    checkDCE: () => {},
    onScheduleFiberRoot: () => {},
    onCommitFiberUnmount: () => {},
    onPostCommitFiberRoot: () => {},
    onCommitFiberRoot: (_id: number, root: { current: Fiber }) => {
      state.commits += 1;
      walk(root.current.child);
    },
  };
  return state;
});

const fake = vi.hoisted(() => ({
  issues: [] as Issue[],
  columns: [] as BoardColumn[],
  sent: [] as Record<string, unknown>[],
}));
vi.mock("../host", () => ({
  invoke: (cmd: string, args: Record<string, unknown> = {}) => {
    fake.sent.push({ cmd, ...args });
    const status = args.statusId ? Number(args.statusId) : null;
    const replies: Record<string, unknown> = {
      get_config_velk: baseSettings({ url: "http://redmine.test/", api_key: "k", active_account_id: 1 }),
      setup_redmine: null,
      get_statuses_velk: [1, 2, 3].map((id) => ({ id, name: `S${id}` })),
      get_priorities_velk: [],
      get_users_velk: [],
      get_saved_filters_velk: [],
      get_priority_colors_velk: {},
      get_project_details_velk: { id: 1, name: "Demo", issue_categories: [] },
      get_columns_velk: fake.columns,
      get_issues_velk: (() => {
        const list = fake.issues.filter((i) => status === null || i.status?.id === status);
        return { issues: list.slice(0, Number(args.limit ?? 100)), total_count: list.length };
      })(),
    };
    return cmd in replies ? Promise.resolve(replies[cmd]) : new Promise(() => {});
  },
}));

const { BoardView } = await import("./BoardView");

// jsdom lays nothing out: columns stand 350 px apart, cards 100 px apart inside them.
function layOut() {
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
    const section = this.closest("section[data-status-id]");
    const columnIndex = section ? [...section.parentElement!.children].indexOf(section) : 0;
    const card = this.closest("[data-issue-id]");
    const cardIndex = card ? [...card.parentElement!.children].indexOf(card) : -1;
    const scrolled = card?.parentElement?.scrollTop ?? 0;
    const x = columnIndex * 350;
    const rect =
      this.dataset.testid === "board-columns"
        ? { x: 0, y: 40, width: 1050, height: 2100 }
        : cardIndex >= 0
          ? { x, y: 60 + cardIndex * 100 - scrolled, width: 300, height: 90 }
          : { x, y: 40, width: 300, height: 2100 };
    return {
      ...rect,
      left: rect.x,
      top: rect.y,
      right: rect.x + rect.width,
      bottom: rect.y + rect.height,
      toJSON: () => rect,
    };
  });
}

/** Columns C1…Cn bound to statuses 1…n, `count` issues dealt over them in turn, and the board. */
function showBoard(columns: number, count: number) {
  fake.columns = Array.from({ length: columns }, (_, i) => ({
    id: `c${i + 1}`,
    title: `C${i + 1}`,
    status_id: i + 1,
    display_order: i,
  }));
  fake.issues = Array.from({ length: count }, (_, i) => ({
    ...BARE_ISSUE,
    id: i + 1,
    subject: `Issue ${i + 1}`,
    status: { id: 1 + (i % columns), name: null },
  }));
  render(
    <BoardView
      projectId={1}
      onCreateSubtask={() => {}}
      onCreateTask={() => {}}
      refreshKey={0}
      navStack={[]}
      setNavStack={() => {}}
    />,
  );
}

beforeEach(() => {
  installDomShims();
  localStorage.clear();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("a drag across columns", () => {
  it("re-renders only the cards whose issue changed", async () => {
    showBoard(3, 60);
    await waitFor(() =>
      expect(within(screen.getByTestId("column-c2")).getAllByTestId("task-card")).toHaveLength(20),
    );
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 300));
    });
    const total = () => [...counts.renders.values()].reduce((a, b) => a + b, 0);
    console.log(`loading 60 cards: ${counts.commits} commits, ${total()} component renders`);
    layOut();
    counts.commits = 0;
    counts.renders.clear();

    const card = screen.getByTestId("card-1");
    card.focus();
    await act(async () => {
      fireEvent.keyDown(card, { code: "Space", key: " " });
      await new Promise((resolve) => setTimeout(resolve, 150));
    });
    await act(async () => {
      fireEvent.keyDown(document.activeElement ?? card, { code: "ArrowRight", key: "ArrowRight" });
      await new Promise((resolve) => setTimeout(resolve, 150));
    });
    const overlay = screen.queryByTestId("drag-overlay-card") !== null;
    const figures = Object.fromEntries(
      [...counts.renders].filter(([name]) => /Card|Column|Status/.test(name)),
    );
    console.log(
      `a card picked up and moved: ${counts.commits} commits;`,
      figures,
      overlay ? "(dragging)" : "(no drag)",
    );
    expect(overlay).toBe(true);
    expect(within(screen.getByTestId("column-c2")).getByTestId("card-1")).toBeTruthy();
    // The dragged card and its copy; every other card stays as it was.
    expect(counts.renders.get("CardFace") ?? 0).toBeLessThanOrEqual(6);
    expect(counts.renders.get("DraggableCard") ?? 0).toBeLessThanOrEqual(4);
    // Only the two columns whose cards changed draw again (a memo and its function count each).
    expect(counts.renders.get("BoardColumnView") ?? 0).toBeLessThanOrEqual(4);
  });
});

describe("dragging cards", () => {
  const sent: Record<string, unknown>[] = fake.sent;
  const showDragBoard = async () => {
    showBoard(3, 6);
    await waitFor(() =>
      expect(within(screen.getByTestId("column-c2")).getAllByTestId("task-card")).toHaveLength(2),
    );
    layOut();
    sent.length = 0;
  };
  const idsIn = (column: string) =>
    within(screen.getByTestId(`column-${column}`))
      .queryAllByTestId(/^card-\d+$/)
      .map((card) => Number(card.getAttribute("data-issue-id")));
  const frame = () => act(() => new Promise((resolve) => requestAnimationFrame(() => resolve(null))));
  const pointer = (type: string, x: number, y: number) =>
    act(
      () =>
        void document.dispatchEvent(
          new PointerEvent(type, { bubbles: true, pointerId: 1, clientX: x, clientY: y }),
        ),
    );
  const live = () => screen.getByRole("status").textContent;
  // Card 1 stands first in C1, its top at 60; card 4 second, its top at 160.
  const press = (id: number, y: number) =>
    fireEvent.pointerDown(screen.getByTestId(`card-${id}`), {
      button: 0,
      isPrimary: true,
      pointerId: 1,
      clientX: 40,
      clientY: y,
    });
  const pressCard1 = () => press(1, 100);

  it("with the pointer: the copy follows, the card takes the slot under it, the drop moves it", async () => {
    await showDragBoard();
    // Columns stand 350 px apart; C2 holds 2 and 5, at 60 and 160.
    pressCard1();
    // The page's own drag of the pressed text would take the pointer's release away.
    const nativeDrag = () =>
      fireEvent(screen.getByTestId("card-1"), new Event("dragstart", { bubbles: true, cancelable: true }));
    expect(nativeDrag()).toBe(false);
    pointer("pointermove", 42, 102);
    await frame();
    expect(screen.queryByTestId("drag-overlay-card")).toBeNull();

    pointer("pointermove", 500, 200);
    await frame();
    const copy = screen.getByTestId("drag-overlay-card").parentElement!.parentElement!;
    expect(copy.style.transform).toBe("translate3d(460px, 100px, 0)");
    expect(idsIn("c2")).toEqual([2, 1, 5]);
    expect(
      within(screen.getByTestId("column-c2")).getByTestId("card-1").querySelector("[data-placeholder]"),
    ).not.toBeNull();
    expect(live()).toBe(t("a11y_board.drag_over", { id: 1, column: "C2" }));

    pointer("pointermove", 500, 400);
    await frame();
    expect(idsIn("c2")).toEqual([2, 5, 1]);
    pointer("pointerup", 500, 400);
    // The click the release makes is swallowed before the card sees it; the next one is the user's.
    expect(fireEvent.click(screen.getByTestId("card-1"))).toBe(false);
    await act(async () => {});
    expect(nativeDrag()).toBe(true);
    expect(screen.queryByTestId("drag-overlay-card")).toBeNull();
    expect(idsIn("c2")).toEqual([2, 5, 1]);
    expect(sent.filter((s) => s.cmd !== "get_issues_velk")).toEqual([
      { cmd: "update_issue_velk", issueId: 1, issueData: { status_id: 2 } },
    ]);
    expect(live()).toBe(t("a11y_board.drag_end", { id: 1, column: "C2" }));
  });

  it.each([
    [
      "Escape",
      // The release that follows does nothing more.
      (x: number, y: number) => {
        fireEvent.keyDown(window, { key: "Escape", code: "Escape" });
        pointer("pointerup", x, y);
      },
    ],
    ["a release above the columns", (x: number) => pointer("pointerup", x, 10)],
  ])("with the pointer, %s puts the card back and sends nothing", async (_, stop) => {
    await showDragBoard();
    pressCard1();
    pointer("pointermove", 850, 100);
    await frame();
    expect(idsIn("c3")).toEqual([1, 3, 6]);
    stop(850, 100);
    await act(async () => {});
    expect([idsIn("c1"), idsIn("c3")]).toEqual([
      [1, 4],
      [3, 6],
    ]);
    expect(sent.filter((s) => s.cmd !== "get_issues_velk")).toEqual([]);
    expect(screen.queryByTestId("drag-overlay-card")).toBeNull();
  });

  it("with the pointer near the row's edge, the row scrolls frame after frame until the pointer leaves it", async () => {
    await showDragBoard();
    const row = screen.getByTestId("board-columns");
    Object.defineProperties(row, { scrollWidth: { value: 2000 }, clientWidth: { value: 1050 } });
    pressCard1();
    pointer("pointermove", 1045, 100);
    await frame();
    await frame();
    const first = row.scrollLeft;
    await frame();
    expect(first).toBeGreaterThan(0);
    expect(row.scrollLeft).toBeGreaterThan(first);
    pointer("pointermove", 500, 100);
    await frame();
    const still = row.scrollLeft;
    await frame();
    expect(row.scrollLeft).toBe(still);
    pointer("pointerup", 500, 100);
  });

  it("with the pointer still, a column scrolled under it brings the card to the slot now there", async () => {
    await showDragBoard();
    pressCard1();
    pointer("pointermove", 500, 120);
    await frame();
    expect(idsIn("c2")).toEqual([2, 1, 5]);
    const list = within(screen.getByTestId("column-c2")).getByTestId("column-cards");
    list.scrollTop = 200;
    fireEvent.scroll(list);
    await frame();
    expect(idsIn("c2")).toEqual([2, 5, 1]);
    pointer("pointerup", 500, 120);
  });

  it("with the pointer, a press whose release never came puts its card back and starts anew", async () => {
    await showDragBoard();
    pressCard1();
    pointer("pointermove", 850, 100);
    await frame();
    expect(idsIn("c3")).toEqual([1, 3, 6]);
    // Pressed again with no release in between: the first drag ends as if cancelled.
    press(4, 200);
    await act(async () => {});
    expect(idsIn("c1")).toEqual([1, 4]);
    pointer("pointermove", 500, 400);
    await frame();
    expect(idsIn("c2")).toEqual([2, 5, 4]);
    pointer("pointerup", 500, 400);
  });

  it("with the keyboard: Space picks up, arrows move, Escape puts back; focus stays on the card", async () => {
    await showDragBoard();
    const press = (key: string, code = key) =>
      act(() => void fireEvent.keyDown(document.activeElement!, { key, code }));
    act(() => screen.getByTestId("card-4").focus());
    press(" ", "Space");
    expect(live()).toBe(t("a11y_board.drag_start", { id: 4 }));
    press("ArrowUp");
    expect(idsIn("c1")).toEqual([4, 1]);
    press("ArrowRight");
    expect([idsIn("c1"), idsIn("c2")]).toEqual([[1], [4, 2, 5]]);
    expect(live()).toBe(t("a11y_board.drag_over", { id: 4, column: "C2" }));
    press("ArrowDown");
    press("ArrowDown");
    press("ArrowDown");
    expect(idsIn("c2")).toEqual([2, 5, 4]);
    expect(document.activeElement).toBe(screen.getByTestId("card-4"));
    press("Escape");
    expect([idsIn("c1"), idsIn("c2")]).toEqual([
      [1, 4],
      [2, 5],
    ]);
    expect(live()).toBe(t("a11y_board.drag_cancel", { id: 4 }));
    expect(sent).toEqual([]);
    expect(document.activeElement).toBe(screen.getByTestId("card-4"));
  });
});

describe("a board drawn again", () => {
  it("with nothing changed for the cards, renders none of them", async () => {
    fake.columns = [1, 2].map((s, i) => ({ id: `c${s}`, title: `C${s}`, status_id: s, display_order: i }));
    fake.issues = Array.from({ length: 10 }, (_, i) => ({
      ...BARE_ISSUE,
      id: i + 1,
      subject: `Issue ${i + 1}`,
      status: { id: 1 + (i % 2), name: null },
    }));
    // What the shell hands its board keeps its identity between the shell's renders.
    const navStack: NavEntry[] = [];
    const ignore = () => {};
    const board = () => (
      <BoardView
        projectId={1}
        onCreateSubtask={ignore}
        onCreateTask={ignore}
        refreshKey={0}
        navStack={navStack}
        setNavStack={ignore}
      />
    );
    const { rerender } = render(board());
    await waitFor(() =>
      expect(within(screen.getByTestId("column-c2")).getAllByTestId("task-card")).toHaveLength(5),
    );
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 300));
    });
    counts.renders.clear();
    // The shell draws its board again whenever its own state changes, a settings save say.
    rerender(board());
    expect(counts.renders.get("BoardView")).toBe(1);
    expect(counts.renders.get("SortableTaskCard") ?? 0).toBe(0);
    expect(counts.renders.get("ColumnDropArea") ?? 0).toBe(0);
  });
});

describe("a card's tooltips", () => {
  it("mount on first use, keeping focus and the description", async () => {
    showBoard(1, 2);
    const enter = async (id: number) =>
      within(await screen.findByTestId(`card-${id}`)).getByTestId("enter-task");
    // Radix marks the trigger it drives with its state.
    const driven = async (id: number) => (await enter(id)).querySelector("[data-state]") !== null;
    expect([await driven(1), await driven(2)]).toEqual([false, false]);

    // Focus put straight on the button survives the swap, and the open tooltip describes it.
    act(
      () => void screen.getByTestId("card-1").querySelector<HTMLElement>("[data-testid=enter-task]")!.focus(),
    );
    const tip = await screen.findByRole("tooltip");
    const button = await enter(1);
    expect(document.activeElement).toBe(button);
    expect(await driven(1)).toBe(true);
    expect(tip.textContent).toBe(button.getAttribute("aria-label"));
    expect(button.getAttribute("aria-describedby")).toBe(tip.id);

    fireEvent.pointerMove(screen.getByTestId("card-2"));
    expect(await driven(2)).toBe(true);
  });
});
