import { act, cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mapCommandError } from "../data/errors";
import type { BoardColumn, Issue, NameId, SearchHit } from "../data/types";
import { toast } from "../kit";
import { baseSettings, installDomShims } from "../shell/testing/fakeNative";
import type { BoardViewProps } from "./BoardView";
import { BARE_ISSUE } from "./boardLogic";
import { cardsPerScreen } from "./useFirstScreen";

type Args = Record<string, unknown>;
interface Held {
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
}

/** A native side that answers the board's commands from an issue list; chosen commands can be held back. */
function boardNative() {
  const fake = {
    issues: [] as Issue[],
    columns: [] as BoardColumn[],
    statuses: [1, 2, 3].map((id) => ({ id, name: `S${id}` })) as NameId[],
    searchReply: [] as SearchHit[],
    failures: {} as Record<string, string>,
    /** Issues whose status Redmine keeps while answering a change with success (its workflow). */
    kept: new Set<number>(),
    hold: new Set<string>(),
    held: [] as { cmd: string; args: Args; reply: Held }[],
    calls: [] as { cmd: string; args: Args }[],
    callsOf: (cmd: string) => fake.calls.filter((c) => c.cmd === cmd).map((c) => c.args),
    invoke(cmd: string, args: Args = {}): Promise<unknown> {
      fake.calls.push({ cmd, args: structuredClone(args) });
      if (fake.hold.has(cmd)) {
        return new Promise((resolve, reject) => fake.held.push({ cmd, args, reply: { resolve, reject } }));
      }
      // The bridge rejects with the bare error text.
      // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
      if (cmd in fake.failures) return Promise.reject(fake.failures[cmd]);
      return Promise.resolve(fake.answer(cmd, args));
    },
    answer(cmd: string, args: Args): unknown {
      switch (cmd) {
        case "get_config_velk":
          return baseSettings({ url: "http://redmine.test/", api_key: "k", active_account_id: 1 });
        case "setup_redmine":
          return null;
        case "get_statuses_velk":
          return fake.statuses;
        case "get_priorities_velk":
        case "get_users_velk":
        case "get_saved_filters_velk":
          return [];
        case "get_priority_colors_velk":
          return {};
        case "get_project_details_velk":
          return { id: 1, name: "Demo", issue_categories: [] };
        case "get_columns_velk":
          return fake.columns;
        case "get_issues_velk": {
          const status = args.statusId ? Number(args.statusId) : null;
          const list = fake.issues.filter((i) => status === null || i.status?.id === status);
          const offset = Number(args.offset ?? 0);
          return { issues: list.slice(offset, offset + Number(args.limit ?? 100)), total_count: list.length };
        }
        case "search_issues_velk":
          return fake.searchReply;
        case "update_issue_velk": {
          const target = fake.issues.find((i) => i.id === args.issueId);
          const statusId = (args.issueData as { status_id: number }).status_id;
          if (target && !fake.kept.has(target.id)) target.status = { id: statusId, name: `S${statusId}` };
          return null;
        }
        case "get_issue_details_velk":
          return fake.issues.find((i) => i.id === args.issueId) ?? null;
        default:
          throw new Error(`Command ${cmd} not found`);
      }
    },
    release(cmd: string, value: unknown, which: "first" | "last" = "first") {
      const index =
        which === "first"
          ? fake.held.findIndex((h) => h.cmd === cmd)
          : fake.held.findLastIndex((h) => h.cmd === cmd);
      const [entry] = fake.held.splice(index, 1);
      entry.reply.resolve(value);
    },
  };
  return fake;
}

type Fake = ReturnType<typeof boardNative>;
const native = vi.hoisted(() => ({ current: null as Fake | null }));
vi.mock("../host", () => ({
  invoke: (cmd: string, args?: Args) => native.current!.invoke(cmd, args),
}));

const { BoardView } = await import("./BoardView");

function issue(id: number, status: number, extra: Partial<Issue> = {}): Issue {
  return {
    ...BARE_ISSUE,
    id,
    subject: `Issue ${id}`,
    project: { id: 1, name: "Demo" },
    status: { id: status, name: `S${status}` },
    priority: { id: 2, name: "Normal" },
    ...extra,
  };
}

const column = (id: string, status_id: number | null, display_order = 0): BoardColumn => ({
  id,
  title: id.toUpperCase(),
  status_id,
  display_order,
});

function boardProps(props: Partial<BoardViewProps> = {}): BoardViewProps {
  return {
    projectId: 1,
    timer: undefined,
    onCreateSubtask: vi.fn(),
    onCreateTask: vi.fn(),
    refreshKey: 0,
    navStack: [],
    setNavStack: vi.fn(),
    appConfig: null,
    ...props,
  };
}

function renderBoard(fake: Fake, props: Partial<BoardViewProps> = {}) {
  native.current = fake;
  return render(<BoardView {...boardProps(props)} />);
}

const cardIds = (columnId: string) =>
  within(screen.getByTestId(`column-${columnId}`))
    .queryAllByTestId(/^card-\d+$/)
    .map((el) => Number(el.dataset.issueId));
const countOf = (columnId: string) =>
  within(screen.getByTestId(`column-${columnId}`)).getByTestId("column-count").textContent;

beforeEach(() => {
  installDomShims();
  localStorage.clear();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("BoardView", () => {
  it("places cards by status in the stored order, with server counters and the orphan count", async () => {
    const fake = boardNative();
    fake.issues = [issue(5, 1), issue(4, 2), issue(3, 1), issue(2, 3), issue(1, 1)];
    fake.columns = [column("todo", 1), column("doing", 2), column("spare", null)];
    localStorage.setItem("task_order_1_null", JSON.stringify([1, 3]));
    renderBoard(fake);
    await waitFor(() => expect(cardIds("todo")).toEqual([1, 3, 5]));
    expect(cardIds("doing")).toEqual([4]);
    await waitFor(() => expect(countOf("todo")).toBe("3"));
    expect(countOf("spare")).toBe("?");
    expect(screen.getByTestId("orphan-count").textContent).toBe("1");
    expect(fake.callsOf("get_issues_velk")[0]).toEqual({
      projectId: "1",
      parentId: null,
      limit: 100,
      offset: 0,
    });
    // The held list is written back under the same key, covering every issue.
    await waitFor(() =>
      expect(JSON.parse(localStorage.getItem("task_order_1_null")!)).toEqual([1, 3, 5, 4, 2]),
    );
  });

  it("draws a screenful per column first and the rest once that frame is painted", async () => {
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => frames.push(callback));
    const fake = boardNative();
    fake.issues = Array.from({ length: 30 }, (_, i) => issue(100 - i, i < 20 ? 1 : 2));
    fake.columns = [column("todo", 1), column("doing", 2)];
    const { container } = renderBoard(fake);
    const row = () => container.querySelector<HTMLElement>("[data-testid=board-columns]")!;
    const screenful = cardsPerScreen(window.innerHeight);
    expect(screenful).toBeLessThan(20);
    await waitFor(() => expect(row().dataset.boardComplete).toBe(""));
    expect(cardIds("todo")).toEqual(Array.from({ length: screenful }, (_, i) => 100 - i));
    expect(cardIds("doing")).toHaveLength(screenful);
    expect(countOf("todo")).toBe("20");
    expect(row().dataset.boardAll).toBeUndefined();
    // The frame that draws the screenful, then the task that follows it.
    act(() => frames.forEach((frame) => frame(performance.now())));
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(cardIds("todo")).toHaveLength(20);
    expect(cardIds("doing")).toHaveLength(10);
    expect(row().dataset.boardAll).toBe("");
  });

  it("draws every card after that frame even when a column's counter never comes", async () => {
    const fake = boardNative();
    fake.issues = Array.from({ length: 20 }, (_, i) => issue(100 - i, 1));
    fake.columns = [column("todo", 1)];
    fake.hold.add("get_issues_velk");
    renderBoard(fake);
    // The board's list is answered; the column's counter request stays unanswered.
    const list = await waitFor(() => {
      const held = fake.held.find((h) => h.args.statusId === undefined);
      expect(held).toBeDefined();
      return held!;
    });
    list.reply.resolve(fake.answer("get_issues_velk", list.args));
    await waitFor(() => expect(cardIds("todo")).toHaveLength(20));
    expect(countOf("todo")).toBe("?");
  });

  it.each([
    [900, 9],
    [768, 8],
    [50, 1],
    [0, 1],
  ])("a %i px window draws %i cards per column first", (windowHeight, cards) => {
    expect(cardsPerScreen(windowHeight)).toBe(cards);
  });

  it("fetches a next page only when the held issues do not fill it", async () => {
    const fake = boardNative();
    fake.issues = Array.from({ length: 130 }, (_, i) => issue(200 - i, i < 110 ? 1 : 2));
    fake.columns = [column("todo", 1), column("doing", 2)];
    const user = userEvent.setup();
    renderBoard(fake);
    await waitFor(() => expect(cardIds("todo")).toHaveLength(20));
    const next = () => within(screen.getByTestId("column-todo")).getByTestId("next-page");
    for (let page = 2; page <= 5; page++) {
      await user.click(next());
      await waitFor(() =>
        expect(within(screen.getByTestId("column-todo")).getByTestId("page-label").textContent).toBe(
          `Pág ${page}`,
        ),
      );
    }
    // Pages 2 to 5 came from the 100 held issues; page 6 needs the server, at the held count as offset.
    const pageFetches = () => fake.callsOf("get_issues_velk").filter((a) => a.limit === 20);
    expect(pageFetches()).toHaveLength(0);
    await user.click(next());
    await waitFor(() =>
      expect(pageFetches()).toEqual([
        { projectId: "1", statusId: "1", parentId: null, limit: 20, offset: 100 },
      ]),
    );
    await waitFor(() => expect(cardIds("todo")).toHaveLength(10));
    expect(next()).toBeDisabled();
  });

  it("sends one next-page request per column at a time, so a repeated click cannot end the column early", async () => {
    const fake = boardNative();
    // The first 100 hold 25 of each of S1 and S2; the server has 65 of each.
    const statusAt = (i: number) => (i < 100 ? [1, 2, 3, 3][i % 4] : 1 + (i % 2));
    fake.issues = Array.from({ length: 180 }, (_, i) => issue(1000 - i, statusAt(i)));
    fake.columns = [column("todo", 1), column("doing", 2)];
    renderBoard(fake);
    await waitFor(() => expect(cardIds("doing")).toHaveLength(20));
    const next = (id: string) => within(screen.getByTestId(`column-${id}`)).getByTestId("next-page");
    const label = (id: string) =>
      within(screen.getByTestId(`column-${id}`)).getByTestId("page-label").textContent;
    fake.hold.add("get_issues_velk");
    // Turning the second column takes over the loading mark, so the first column's button is live
    // again while its page is still on the way; two clicks can also land before a render.
    act(() => {
      next("todo").click();
      next("todo").click();
    });
    act(() => next("doing").click());
    act(() => next("todo").click());
    const pageFetches = (status: string) =>
      fake.callsOf("get_issues_velk").filter((a) => a.limit === 20 && a.statusId === status);
    expect(pageFetches("1").map((a) => a.offset)).toEqual([25]);
    fake.hold.delete("get_issues_velk");
    await act(async () => {
      for (const held of [...fake.held]) fake.release(held.cmd, fake.answer(held.cmd, held.args));
      await Promise.resolve();
    });
    await waitFor(() => expect(label("todo")).toBe("Pág 2"));
    // Page 3 needs the server again: the column still has more to give.
    act(() => next("todo").click());
    await waitFor(() => expect(label("todo")).toBe("Pág 3"));
    expect(pageFetches("1").map((a) => a.offset)).toEqual([25, 45]);
    expect(cardIds("todo")).toHaveLength(20);
    expect(next("todo")).toBeEnabled();
  });

  it("searches 500 ms after typing and ignores an older reply answered after a newer one", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const fake = boardNative();
    fake.issues = [issue(1, 1), issue(2, 2)];
    fake.columns = [column("todo", 1), column("doing", 2)];
    fake.hold.add("search_issues_velk");
    const user = userEvent.setup({ advanceTimers: (ms) => vi.advanceTimersByTime(ms) });
    renderBoard(fake);
    await waitFor(() => expect(cardIds("todo")).toEqual([1]));
    const box = screen.getAllByTestId("board-search")[0];
    await user.type(box, "ab");
    expect(fake.callsOf("search_issues_velk")).toHaveLength(0);
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(fake.callsOf("search_issues_velk")).toEqual([{ query: "ab", projectId: "1" }]);
    await user.type(box, "c");
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(fake.callsOf("search_issues_velk").map((a) => a.query)).toEqual(["ab", "abc"]);
    // The newer search answers first, then the older one.
    await act(async () => {
      fake.release("search_issues_velk", [{ id: 2, title: "x", project: { name: "Demo" } }], "last");
      await Promise.resolve();
    });
    await act(async () => {
      fake.release("search_issues_velk", [{ id: 1, title: "y", project: { name: "Demo" } }]);
      await Promise.resolve();
    });
    await waitFor(() => expect(cardIds("doing")).toEqual([2]));
    expect(cardIds("todo")).toEqual([]);
    expect(screen.queryByTestId("search-spinner")).toBeNull();
  });

  it("merges the 30-second poll without re-sorting, and a stale poll cannot undo a local change", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const fake = boardNative();
    fake.issues = [issue(3, 1), issue(2, 1), issue(1, 2)];
    fake.columns = [column("todo", 1), column("doing", 2)];
    const user = userEvent.setup({ advanceTimers: (ms) => vi.advanceTimersByTime(ms) });
    renderBoard(fake);
    await waitFor(() => expect(cardIds("todo")).toEqual([3, 2]));

    fake.issues = [issue(9, 1), issue(3, 1, { subject: "renamed" }), issue(2, 1), issue(1, 2)];
    fake.hold.add("get_issues_velk");
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(fake.held.map((h) => h.args.limit)).toEqual([40]);
    const stalePoll = fake.answer("get_issues_velk", { limit: 40 }) as { issues: Issue[] };
    // Meanwhile the user moves #2 to S2 through its status menu.
    fake.hold.delete("get_issues_velk");
    const card = screen.getByTestId("card-2");
    await user.click(within(card).getByTestId("status-select"));
    await user.click(await screen.findByRole("option", { name: "S2" }));
    await waitFor(() => expect(cardIds("doing")).toEqual([2, 1]));
    await act(async () => {
      fake.release("get_issues_velk", stalePoll);
      await Promise.resolve();
    });
    // New issue at the front, the renamed one in place, #2 stays where the user put it.
    await waitFor(() => expect(cardIds("todo")).toEqual([9, 3]));
    expect(within(screen.getByTestId("card-3")).getByTestId("card-subject").textContent).toBe("renamed");
    expect(cardIds("doing")).toEqual([2, 1]);
  });

  it("undoes a refused status change and shows the mapped error", async () => {
    const error = vi.spyOn(toast, "error");
    const fake = boardNative();
    fake.issues = [issue(2, 1), issue(1, 2)];
    fake.columns = [column("todo", 1), column("doing", 2)];
    fake.failures.update_issue_velk = "ERR_NOT_FOUND";
    const user = userEvent.setup();
    renderBoard(fake);
    await waitFor(() => expect(countOf("todo")).toBe("1"));
    await user.click(within(screen.getByTestId("card-2")).getByTestId("status-select"));
    await user.click(await screen.findByRole("option", { name: "S2" }));
    await waitFor(() => expect(error).toHaveBeenCalledWith("No se encontró el recurso en Redmine."));
    expect(cardIds("todo")).toEqual([2]);
    expect(cardIds("doing")).toEqual([1]);
    expect([countOf("todo"), countOf("doing")]).toEqual(["1", "1"]);
  });

  it("takes a status Redmine kept as a refusal: the card goes back and the counters stay", async () => {
    const error = vi.spyOn(toast, "error");
    const success = vi.spyOn(toast, "success");
    const fake = boardNative();
    fake.issues = [issue(2, 1), issue(1, 2)];
    fake.columns = [column("todo", 1), column("doing", 2)];
    fake.kept.add(2);
    const user = userEvent.setup();
    renderBoard(fake);
    await waitFor(() => expect(countOf("todo")).toBe("1"));
    await user.click(within(screen.getByTestId("card-2")).getByTestId("status-select"));
    await user.click(await screen.findByRole("option", { name: "S2" }));
    await waitFor(() => expect(error).toHaveBeenCalledWith("El servidor no aceptó el cambio."));
    expect(fake.callsOf("get_issue_details_velk")).toEqual([{ issueId: 2 }]);
    expect(success).not.toHaveBeenCalled();
    expect(cardIds("todo")).toEqual([2]);
    expect(cardIds("doing")).toEqual([1]);
    expect([countOf("todo"), countOf("doing")]).toEqual(["1", "1"]);
  });

  it.each([
    ["the first page", "get_issues_velk", "Failed to fetch"],
    ["the columns", "get_columns_velk", "ERR_SERVER"],
    ["the statuses", "get_statuses_velk", "connection refused"],
  ])("says why %s could not be read and loads again on Retry", async (_, command, failure) => {
    const fake = boardNative();
    fake.issues = [issue(2, 1), issue(1, 2)];
    fake.columns = [column("todo", 1), column("doing", 2)];
    fake.failures[command] = failure;
    const onLoadFailed = vi.fn();
    const user = userEvent.setup();
    renderBoard(fake, { refreshKey: 4, onLoadFailed });
    const alert = await screen.findByRole("alert");
    const message = mapCommandError(failure);
    expect(alert.textContent).toBe(`No se pudo cargar el tablero.${message}Reintentar`);
    expect(onLoadFailed.mock.calls).toEqual([[message, 4]]);

    delete fake.failures[command];
    await user.click(within(alert).getByRole("button", { name: "Reintentar" }));
    await waitFor(() => expect(cardIds("todo")).toEqual([2]));
    expect(cardIds("doing")).toEqual([1]);
    expect(screen.queryByTestId("board-error")).toBeNull();
    expect(onLoadFailed).toHaveBeenCalledOnce();
  });

  it("keeps the cards it holds when a reload fails, and tells the failure once per load", async () => {
    const fake = boardNative();
    fake.issues = [issue(2, 1)];
    fake.columns = [column("todo", 1)];
    const onLoadFailed = vi.fn();
    const view = renderBoard(fake, { onLoadFailed });
    await waitFor(() => expect(countOf("todo")).toBe("1"));
    expect(screen.queryByTestId("board-error")).toBeNull();
    // The server goes away: every Redmine read fails, the stored columns still answer.
    for (const cmd of ["get_issues_velk", "get_statuses_velk", "get_priorities_velk", "get_users_velk"])
      fake.failures[cmd] = "Failed to fetch";
    view.rerender(<BoardView {...boardProps({ refreshKey: 1, onLoadFailed })} />);
    await screen.findByTestId("board-error");
    expect(cardIds("todo")).toEqual([2]);
    expect(onLoadFailed.mock.calls).toEqual([[mapCommandError("Failed to fetch"), 1]]);
  });

  it("in the subtask mode steps into an issue and shows only its subtasks", async () => {
    const fake = boardNative();
    fake.issues = [
      issue(1, 1),
      issue(2, 1, { parent: { id: 1, name: null } }),
      issue(3, 2, { parent: { id: 2, name: null } }),
    ];
    fake.columns = [column("todo", 1), column("doing", 2)];
    const setNavStack = vi.fn();
    const appConfig = baseSettings({
      url: "http://redmine.test",
      api_key: "k",
      show_subtasks_in_tabrivo: true,
    });
    const view = renderBoard(fake, { appConfig, setNavStack });
    await waitFor(() => expect(cardIds("todo")).toEqual([1]));
    expect(fake.callsOf("get_issues_velk")[0].parentId).toBe("none");
    await userEvent.click(within(screen.getByTestId("card-1")).getByTestId("enter-task"));
    expect(setNavStack).toHaveBeenCalledWith([{ id: 1, subject: "Issue 1" }]);
    view.rerender(
      <BoardView
        projectId={1}
        onCreateSubtask={vi.fn()}
        onCreateTask={vi.fn()}
        refreshKey={0}
        navStack={[{ id: 1, subject: "Issue 1" }]}
        setNavStack={setNavStack}
        appConfig={appConfig}
      />,
    );
    await waitFor(() => expect(cardIds("todo")).toEqual([2]));
    expect(fake.callsOf("get_issues_velk").some((a) => a.parentId === "1" && a.limit === 100)).toBe(true);
    expect(screen.getByTestId("crumb-1").textContent).toBe("Issue 1");
  });
});
