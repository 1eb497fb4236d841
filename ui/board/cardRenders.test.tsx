// How much React does while a card is dragged across columns: commits, and how many times each card
// component runs. Counted through the developer-tools hook React reports every commit to, so the
// components carry no instrumentation. The figures are printed; the bound catches a card that starts
// re-rendering with every move again.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { BoardColumn, Issue, NavEntry } from "../data/types";
import { baseSettings, installDomShims } from "../shell/testing/fakeNative";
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

const fake = vi.hoisted(() => ({ issues: [] as Issue[], columns: [] as BoardColumn[] }));
vi.mock("../host", () => ({
  invoke: (cmd: string, args: Record<string, unknown> = {}) => {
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
    const x = columnIndex * 350;
    const rect =
      cardIndex >= 0
        ? { x, y: 60 + cardIndex * 100, width: 300, height: 90 }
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
    fake.columns = [1, 2, 3].map((s, i) => ({ id: `c${s}`, title: `C${s}`, status_id: s, display_order: i }));
    fake.issues = Array.from({ length: 60 }, (_, i) => ({
      ...BARE_ISSUE,
      id: i + 1,
      subject: `Issue ${i + 1}`,
      status: { id: 1 + (i % 3), name: null },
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
    // The dragged card and its copy; every other card's face stays as it was.
    expect(counts.renders.get("CardFace") ?? 0).toBeLessThanOrEqual(6);
    // Only the two columns whose cards changed draw again; their drop areas alone follow the targets.
    expect(counts.renders.get("BoardColumnView") ?? 0).toBeLessThanOrEqual(2);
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
    fake.columns = [{ id: "c1", title: "C1", status_id: 1, display_order: 0 }];
    fake.issues = [1, 2].map((id) => ({
      ...BARE_ISSUE,
      id,
      subject: `Issue ${id}`,
      status: { id: 1, name: null },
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
