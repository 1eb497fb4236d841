// The order of what the page asks the native side at a configured start, with the real board
// inside the real shell: one settings read and one client set-up for every data-hook copy, the
// board's issue page before any other Redmine request, and nothing reloaded when the shell
// remembers the project a second later.
import { act, cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { BoardColumn, Issue } from "../data/types";
import { BARE_ISSUE } from "../board/boardLogic";
import { i18n } from "../i18n";
import { configuredFake, installDomShims, project, type FakeNative } from "./testing/fakeNative";

const native = vi.hoisted(() => ({ current: null as FakeNative | null }));
vi.mock("../host", () => ({
  invoke: (cmd: string, args?: Record<string, unknown>) => native.current!.invoke(cmd, args),
}));

const { AppShell, beginShellStartup } = await import("./AppShell");

// Commands the local store or the page's own set-up answer; everything else is a Redmine request.
const LOCAL = new Set([
  "get_config_velk",
  "save_config_velk",
  "setup_redmine",
  "get_columns_velk",
  "get_priority_colors_velk",
  "get_saved_filters_velk",
]);

const COLUMNS: BoardColumn[] = [
  { id: "todo", title: "To do", status_id: 1, display_order: 0 },
  { id: "done", title: "Done", status_id: 3, display_order: 1 },
];

function issue(id: number, status: number): Issue {
  return {
    ...BARE_ISSUE,
    id,
    subject: `Issue ${id}`,
    project: { id: 2, name: "Website" },
    status: { id: status, name: `S${status}` },
    priority: { id: 2, name: "Normal" },
  };
}

/** A configured store that remembers project 2, with a server that answers the board. */
function boardFake(): FakeNative {
  const fake = configuredFake({ last_project_id: 2 });
  fake.projects = [project(1, "Demo"), project(2, "Website")];
  const issues = [issue(1, 1), issue(2, 1), issue(3, 3)];
  const page = (args: Record<string, unknown>) => {
    const list = issues.filter((i) => !args.statusId || String(i.status?.id) === args.statusId);
    return { issues: list.slice(0, Number(args.limit)), total_count: list.length };
  };
  fake.extraCommands = {
    get_issues_velk: page,
    get_statuses_velk: () => [1, 3].map((id) => ({ id, name: `S${id}` })),
    get_users_velk: () => [],
    get_trackers_velk: () => [],
    get_saved_filters_velk: () => [],
    get_project_details_velk: () => ({ ...project(2, "Website"), issue_categories: [] }),
    get_columns_velk: () => structuredClone(COLUMNS),
  };
  return fake;
}

const isCounter = (c: { cmd: string; args: Record<string, unknown> }) =>
  c.cmd === "get_issues_velk" && Boolean(c.args.statusId);

async function startShell(fake: FakeNative) {
  native.current = fake;
  const user = userEvent.setup({ advanceTimers: (ms) => vi.advanceTimersByTime(ms) });
  render(<AppShell />);
  await waitFor(() => expect(fake.calls.filter(isCounter)).toHaveLength(COLUMNS.length));
  await waitFor(() => expect(screen.getByTestId("selected-project")).toHaveTextContent("Website"));
  return user;
}

beforeEach(async () => {
  installDomShims();
  vi.useFakeTimers({ shouldAdvanceTime: true });
  window.localStorage.clear();
  await i18n.changeLanguage("es");
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("a configured start", () => {
  it("reads the settings once and asks for the remembered project's issue page first", async () => {
    const fake = boardFake();
    await startShell(fake);
    const cmds = fake.calls.map((c) => c.cmd);
    expect(cmds.slice(0, 2)).toEqual(["get_config_velk", "setup_redmine"]);
    expect(cmds.filter((c) => c === "get_config_velk")).toHaveLength(1);
    expect(cmds.filter((c) => c === "setup_redmine")).toHaveLength(1);

    const redmine = fake.calls.filter((c) => !LOCAL.has(c.cmd));
    expect(redmine[0]).toEqual({
      cmd: "get_issues_velk",
      args: { projectId: "2", statusId: undefined, parentId: null, limit: 100, offset: 0 },
    });
    const firstPage = fake.calls.indexOf(redmine[0]);
    // Sent as soon as the client is set up, ahead of the shell's first drawing, and asked for once.
    expect(firstPage).toBe(2);
    expect(
      fake.calls.filter((c) => c.cmd === "get_issues_velk" && !isCounter(c) && c.args.limit === 100),
    ).toHaveLength(1);
    expect(fake.calls.findIndex(isCounter)).toBeGreaterThan(firstPage);
    // The columns and their counters follow it at once, and the board takes those replies too.
    expect(cmds[3]).toBe("get_columns_velk");
    expect(cmds.filter((c) => c === "get_columns_velk")).toHaveLength(1);
    expect(fake.calls.filter(isCounter)).toHaveLength(COLUMNS.length);
    expect(fake.calls.slice(4, 4 + COLUMNS.length).every(isCounter)).toBe(true);
    expect(cmds.indexOf("get_projects_velk")).toBeGreaterThan(firstPage);
    expect(cmds.filter((c) => c === "get_projects_velk")).toHaveLength(1);
    await waitFor(() =>
      expect(within(screen.getByTestId("column-todo")).getAllByTestId(/^card-\d+$/)).toHaveLength(2),
    );
    // After the counters, the board's option lists and the picker's projects, each asked for once:
    // the board and the shell take those replies as well, so their first drawing has everything.
    const lists = [
      "get_statuses_velk",
      "get_priorities_velk",
      "get_users_velk",
      "get_priority_colors_velk",
      "get_saved_filters_velk",
      "get_project_details_velk",
      "get_projects_velk",
    ];
    const afterCounters = 4 + COLUMNS.length;
    expect(cmds.slice(afterCounters, afterCounters + lists.length)).toEqual(lists);
    const allCmds = fake.calls.map((c) => c.cmd);
    for (const list of lists) expect(allCmds.filter((c) => c === list)).toHaveLength(1);
    expect(fake.calls.find((c) => c.cmd === "get_project_details_velk")?.args).toEqual({ projectId: "2" });
  });

  it("a start-up begun before the first render has read the settings already, once", async () => {
    const fake = boardFake();
    native.current = fake;
    const startup = beginShellStartup();
    expect(fake.calls.map((c) => c.cmd)).toEqual(["get_config_velk"]);
    render(<AppShell startup={startup} />);
    await waitFor(() => expect(screen.getAllByTestId(/^card-\d+$/)).toHaveLength(3));
    const cmds = fake.calls.map((c) => c.cmd);
    expect(cmds.filter((c) => c === "get_config_velk")).toHaveLength(1);
    expect(cmds.filter((c) => c === "setup_redmine")).toHaveLength(1);
  });

  it("remembers the project a second later without loading anything again", async () => {
    const fake = boardFake();
    await startShell(fake);
    fake.calls.length = 0;
    await act(() => vi.advanceTimersByTimeAsync(1500));
    expect(fake.calls.map((c) => c.cmd)).toEqual(["save_config_velk"]);
    expect(fake.settings.last_project_id).toBe(2);
  });

  it("views opened later start ready at once, without reading the settings or setting up the client", async () => {
    const fake = boardFake();
    const user = await startShell(fake);
    await act(() => vi.advanceTimersByTimeAsync(1500));
    fake.calls.length = 0;
    await user.click(screen.getByRole("tab", { name: /Proyectos/ }));
    await screen.findByTestId("view-projects");
    // The explorer's code arrives a moment after its tab; it reads the trackers once drawn.
    await waitFor(() => expect(fake.calls.map((c) => c.cmd)).toContain("get_trackers_velk"));
    await user.click(screen.getByRole("tab", { name: /Tablero/ }));
    await waitFor(() => expect(fake.calls.filter(isCounter)).toHaveLength(COLUMNS.length));
    const cmds = fake.calls.map((c) => c.cmd);
    expect(cmds).toContain("get_trackers_velk");
    expect(cmds).not.toContain("get_config_velk");
    expect(cmds).not.toContain("setup_redmine");
  });
});
