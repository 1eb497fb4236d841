import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, act, render, renderHook, waitFor } from "@testing-library/react";
import { createElement, type ReactNode } from "react";
import { changeLanguage } from "../i18n";

const invoke = vi.hoisted(() => vi.fn<(cmd: string, args?: Record<string, unknown>) => Promise<unknown>>());
vi.mock("../host", () => ({ invoke }));

import { EARLY_READ_MS } from "./startup";
import {
  StartupProvider,
  earlyRead,
  failureText,
  mapCommandError,
  normalizeArgs,
  useRedmine,
} from "./useRedmine";

const READY_CONFIG = { url: "http://127.0.0.1:3000", api_key: "k", active_account_id: 2, last_project_id: 1 };

/** A reply that makes the command fail with the bare text, as the bridge does. */
class Failure {
  constructor(readonly text: string) {}
}
const fail = (text: string) => new Failure(text);

/** Answers each command from the table; unknown commands reply null. */
function serve(table: Record<string, unknown> = {}) {
  invoke.mockImplementation((cmd) => {
    const entry = cmd in table ? table[cmd] : null;
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the bridge rejects with text
    return entry instanceof Failure ? Promise.reject(entry.text) : Promise.resolve(entry);
  });
}

async function readyHook(extra: Record<string, unknown> = {}) {
  serve({ get_config_velk: READY_CONFIG, ...extra });
  const hook = renderHook(() => useRedmine());
  await waitFor(() => expect(hook.result.current.isRedmineReady).toBe(true));
  invoke.mockClear();
  return hook;
}

/** What went over the bridge for the last call: the JSON the arguments travel as. */
function lastWire(): [string, unknown] {
  const [cmd, args] = invoke.mock.calls.at(-1)!;
  return [cmd, JSON.parse(JSON.stringify(args ?? {}))];
}

beforeEach(() => {
  invoke.mockReset();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(async () => {
  cleanup();
  vi.restoreAllMocks();
  await changeLanguage("es");
});

describe("normalizeArgs", () => {
  it.each([
    [
      "get_issues",
      { projectId: 12, statusId: 3, parentId: 57 },
      { projectId: "12", statusId: "3", parentId: "57" },
    ],
    ["get_issues", { parentId: "none" }, { parentId: "none" }],
    [
      "get_issues",
      { projectId: 0, statusId: "", parentId: null },
      { projectId: 0, statusId: "", parentId: null },
    ],
    ["get_project_details", { projectId: 7 }, { projectId: "7" }],
    ["get_projects", { projectId: 7 }, { projectId: 7 }],
    ["get_issue_details", { issueId: "3.9" }, { issueId: 3 }],
    ["get_issue_details", { issueId: 3.9 }, { issueId: 3 }],
    ["get_issue_details", { issueId: "12abc" }, { issueId: 12 }],
    ["get_issue_details", { issueId: "abc" }, { issueId: null }],
    ["get_issue_details", { issueId: 0 }, { issueId: 0 }],
    ["save_priority_color", { priorityId: "4", colorHex: "#ff0000" }, { priorityId: 4, colorHex: "#ff0000" }],
    ["get_saved_filters", { accountId: null }, { accountId: null }],
    ["update_time_entry", { timeEntryId: "9", timeEntry: {} }, { timeEntryId: 9, timeEntry: {} }],
    ["delete_account", { id: 5 }, { id: 5 }],
    ["delete_account", { id: 5.5 }, { id: 5 }],
    ["delete_account", { id: "5" }, { id: "5" }],
    ["get_issues", { limit: 0, offset: 0 }, { limit: 0, offset: 0 }],
    ["get_issues", { limit: "20", offset: 40.7 }, { limit: 20, offset: 40 }],
    ["get_issues", { limit: null }, { limit: null }],
    ["get_issues", { limit: "x" }, { limit: null }],
    [
      "get_time_entries",
      { from: "2026-01-05", to: "2026-01-11" },
      { from: "2026-01-05", to: "2026-01-11", userId: "me" },
    ],
    ["get_time_entries", { userId: "" }, { userId: "me" }],
    ["get_time_entries", { userId: "17" }, { userId: "17" }],
  ])("%s %j is sent as %j", (command, args, wire) => {
    const normalised = normalizeArgs(command, args);
    expect(JSON.parse(JSON.stringify(normalised))).toEqual(wire);
  });

  it("copies instead of changing the caller's object", () => {
    const args = { issueId: "8" };
    normalizeArgs("delete_issue", args);
    expect(args).toEqual({ issueId: "8" });
  });
});

describe("mapCommandError", () => {
  const cases: Array<[string, unknown, string, string]> = [
    [
      "auth",
      "ERR_AUTH",
      "Error de autenticación: Revisa tu API Key.",
      "Authentication error: Check your API Key.",
    ],
    [
      "forbidden",
      "ERR_FORBIDDEN",
      "No tienes permisos para realizar esta acción.",
      "You do not have permission to perform this action.",
    ],
    ["not found", "ERR_NOT_FOUND", "No se encontró el recurso en Redmine.", "Resource not found in Redmine."],
    [
      "connection",
      "Failed to fetch",
      "No se pudo conectar con el servidor. Revisa tu internet o la URL.",
      "Could not connect to server. Check your internet or URL.",
    ],
    [
      "connection word",
      "error sending request: connection refused",
      "No se pudo conectar con el servidor. Revisa tu internet o la URL.",
      "Could not connect to server. Check your internet or URL.",
    ],
    [
      "timeout",
      "operation timeout",
      "No se pudo conectar con el servidor. Revisa tu internet o la URL.",
      "Could not connect to server. Check your internet or URL.",
    ],
    ["not configured", "Redmine client not configured", "Redmine no configurado", "Redmine no configurado"],
    [
      "HTTP 400",
      "ERR_HTTP_400",
      "Algo ha salido mal. Por favor, inténtalo de nuevo. (ERR_HTTP_400)",
      "Something went wrong. Please try again. (ERR_HTTP_400)",
    ],
    [
      "error object",
      new Error("ERR_HTTP_409"),
      "Algo ha salido mal. Por favor, inténtalo de nuevo. (ERR_HTTP_409)",
      "Something went wrong. Please try again. (ERR_HTTP_409)",
    ],
    [
      "rule 1 before 6",
      "ERR_AUTH after timeout",
      "Error de autenticación: Revisa tu API Key.",
      "Authentication error: Check your API Key.",
    ],
    [
      "rule 2 before 3",
      "ERR_FORBIDDEN ERR_NOT_FOUND",
      "No tienes permisos para realizar esta acción.",
      "You do not have permission to perform this action.",
    ],
    [
      "rule 6 before 7",
      "Redmine client not configured (connection)",
      "No se pudo conectar con el servidor. Revisa tu internet o la URL.",
      "Could not connect to server. Check your internet or URL.",
    ],
    [
      "case as written",
      "CONNECTION lost",
      "Algo ha salido mal. Por favor, inténtalo de nuevo. (CONNECTION lost)",
      "Something went wrong. Please try again. (CONNECTION lost)",
    ],
    [
      "markup kept as text",
      "<b>x</b>",
      "Algo ha salido mal. Por favor, inténtalo de nuevo. (<b>x</b>)",
      "Something went wrong. Please try again. (<b>x</b>)",
    ],
  ];

  it.each(cases)("%s", async (_name, failure, esText, enText) => {
    expect(mapCommandError(failure)).toBe(esText);
    await changeLanguage("en");
    expect(mapCommandError(failure)).toBe(enText);
  });

  it.each([
    ["ERR_VALIDATION", "errors.validation"],
    ["ERR_SERVER timeout", "errors.server"],
  ])("%s maps to %s", (failure, key) => {
    expect(mapCommandError(failure, (k) => `<${k}>`)).toBe(`<${key}>`);
  });
});

describe("useRedmine mount sequence", () => {
  it("reads the settings, sets up the client and becomes ready", async () => {
    serve({ get_config_velk: READY_CONFIG });
    const { result } = renderHook(() => useRedmine());
    expect(result.current.isInitialLoading).toBe(true);
    await waitFor(() => expect(result.current.isInitialLoading).toBe(false));
    expect(result.current.isRedmineReady).toBe(true);
    expect(result.current.config).toEqual(READY_CONFIG);
    expect(invoke.mock.calls).toEqual([
      ["get_config_velk", {}],
      ["setup_redmine", { url: READY_CONFIG.url, apiKey: "k" }],
    ]);
  });

  it("with an empty API key does not set up the client and refuses every operation", async () => {
    serve({ get_config_velk: { url: "http://x", api_key: "" } });
    const { result } = renderHook(() => useRedmine());
    await waitFor(() => expect(result.current.isInitialLoading).toBe(false));
    expect(result.current.isRedmineReady).toBe(false);
    invoke.mockClear();
    for (const call of [
      () => result.current.getProjects(),
      () => result.current.getColumns(),
      () => result.current.getAccounts(),
      () => result.current.getSavedFilters(),
      () => result.current.deleteIssue(3),
    ]) {
      await expect(call()).rejects.toThrow(/^Redmine no configurado$/);
    }
    expect(invoke).not.toHaveBeenCalled();
    expect(result.current.loading).toBe(false);
  });

  it("a set-up failure keeps the settings and stays not ready", async () => {
    serve({
      get_config_velk: READY_CONFIG,
      setup_redmine: fail("failed to parse header value"),
    });
    const { result } = renderHook(() => useRedmine());
    await waitFor(() => expect(result.current.isInitialLoading).toBe(false));
    expect(result.current.config).toEqual(READY_CONFIG);
    expect(result.current.isRedmineReady).toBe(false);
    expect(console.error).toHaveBeenCalledWith("Error loading config:", "failed to parse header value");
  });

  it("a settings read failure leaves config null", async () => {
    serve({
      get_config_velk: fail("no such table"),
    });
    const { result } = renderHook(() => useRedmine());
    await waitFor(() => expect(result.current.isInitialLoading).toBe(false));
    expect(result.current.config).toBeNull();
    expect(result.current.isRedmineReady).toBe(false);
  });
});

describe("useRedmine copies sharing one start-up", () => {
  const wrapper = ({ children }: { children: ReactNode }) => createElement(StartupProvider, null, children);

  it("read the settings and set up the client once for every copy, early or late", async () => {
    serve({ get_config_velk: READY_CONFIG });
    const { result } = renderHook(() => [useRedmine(), useRedmine()] as const, { wrapper });
    await waitFor(() => expect(result.current.every((copy) => copy.isRedmineReady)).toBe(true));
    expect(invoke.mock.calls.map(([cmd]) => cmd)).toEqual(["get_config_velk", "setup_redmine"]);
  });

  it("a copy made after a save starts from it, while earlier copies keep their own settings", async () => {
    serve({ get_config_velk: { ...READY_CONFIG, theme: "light" } });
    const copies: Record<string, ReturnType<typeof useRedmine>> = {};
    // Each component keeps its copy where the test can see it; `later` mounts after the save.
    const Copy = ({ name }: { name: string }) => {
      copies[name] = useRedmine();
      return null;
    };
    const tree = (later: boolean) =>
      createElement(
        StartupProvider,
        null,
        createElement(Copy, { name: "first" }),
        createElement(Copy, { name: "other" }),
        later ? createElement(Copy, { name: "later" }) : null,
      );
    const view = render(tree(false));
    await waitFor(() => expect(copies.first.isRedmineReady).toBe(true));
    await act(() => copies.first.saveConfig({ theme: "dark", weekly_goal: null }));
    expect(copies.other.config).toMatchObject({ theme: "light" });
    invoke.mockClear();
    view.rerender(tree(true));
    // Ready at its first render, with no settings read or set-up of its own.
    expect(copies.later).toMatchObject({ isInitialLoading: false, isRedmineReady: true });
    expect(copies.later.config).toMatchObject({ theme: "dark", last_project_id: 1 });
    expect(invoke).not.toHaveBeenCalled();
  });

  it("share a failed set-up: every copy stays not ready", async () => {
    serve({ get_config_velk: READY_CONFIG, setup_redmine: fail("failed to parse header value") });
    const { result } = renderHook(() => [useRedmine(), useRedmine()] as const, { wrapper });
    await waitFor(() => expect(result.current.every((copy) => !copy.isInitialLoading)).toBe(true));
    expect(result.current.map((copy) => copy.isRedmineReady)).toEqual([false, false]);
    expect(invoke.mock.calls.map(([cmd]) => cmd)).toEqual(["get_config_velk", "setup_redmine"]);
  });
});

describe("the start-up's early read", () => {
  const PAGE = { projectId: "1", parentId: null, limit: 100, offset: 0 };
  const withAhead =
    (ahead: Parameters<typeof StartupProvider>[0]["ahead"]) =>
    ({ children }: { children: ReactNode }) =>
      createElement(StartupProvider, { ahead, children });
  const pageAhead = withAhead((settings) => [
    earlyRead("get_issues", { ...PAGE, projectId: String(settings.last_project_id) }),
  ]);
  const issuePages = () => invoke.mock.calls.filter(([cmd]) => cmd === "get_issues_velk");

  afterEach(() => vi.useRealTimers());

  it("is sent right after the set-up, and the copy that asks for the same page gets its reply", async () => {
    serve({ get_config_velk: READY_CONFIG, get_issues_velk: { issues: [{ id: 7 }] } });
    const { result } = renderHook(() => useRedmine(), { wrapper: pageAhead });
    await waitFor(() => expect(result.current.isRedmineReady).toBe(true));
    expect(invoke.mock.calls.map(([cmd]) => cmd)).toEqual([
      "get_config_velk",
      "setup_redmine",
      "get_issues_velk",
    ]);
    const got: unknown[] = [];
    await act(() => result.current.getWithCache("get_issues", PAGE, (page) => got.push(page)));
    expect(got).toEqual([{ issues: [{ id: 7 }] }]);
    // Handed out once: the same page asked again is a new request.
    await act(() => result.current.getWithCache("get_issues", PAGE, (page) => got.push(page)));
    expect(issuePages()).toHaveLength(2);
  });

  it("waits for its own arguments: another page is asked for anew and leaves it in place", async () => {
    serve({ get_config_velk: READY_CONFIG, get_issues_velk: { issues: [] } });
    const { result } = renderHook(() => useRedmine(), { wrapper: pageAhead });
    await waitFor(() => expect(result.current.isRedmineReady).toBe(true));
    await act(() => result.current.getIssues(1, null, null, 25, 0));
    expect(issuePages()).toHaveLength(2);
    await act(() => result.current.getWithCache("get_issues", PAGE, () => {}));
    expect(issuePages()).toHaveLength(2);
  });

  it("is not used once stale: a later load asks Redmine again", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    serve({ get_config_velk: READY_CONFIG, get_issues_velk: { issues: [] } });
    const { result } = renderHook(() => useRedmine(), { wrapper: pageAhead });
    await waitFor(() => expect(result.current.isRedmineReady).toBe(true));
    await act(() => vi.advanceTimersByTimeAsync(EARLY_READ_MS + 1));
    await act(() => result.current.getWithCache("get_issues", PAGE, () => {}));
    expect(issuePages()).toHaveLength(2);
  });

  it("hands its failure to the copy that takes it, mapped like any other", async () => {
    serve({ get_config_velk: READY_CONFIG, get_issues_velk: fail("error sending request") });
    const { result } = renderHook(() => useRedmine(), { wrapper: pageAhead });
    await waitFor(() => expect(result.current.isRedmineReady).toBe(true));
    const failures: unknown[] = [];
    await act(() =>
      result.current.getWithCache(
        "get_issues",
        PAGE,
        () => {},
        (error) => failures.push(error),
      ),
    );
    expect(issuePages()).toHaveLength(1);
    expect(failures.map(failureText)).toEqual([failureText(mapCommandError("error sending request"))]);
  });

  it("sends what follows a read once that read has answered, and each copy asking gets its reply", async () => {
    const COUNTER = { ...PAGE, statusId: "3", limit: 1 };
    serve({
      get_config_velk: READY_CONFIG,
      get_columns_velk: [{ id: "done", title: "Done", status_id: 3 }],
      get_issues_velk: { issues: [], total_count: 9 },
    });
    const ahead = withAhead(() => [
      {
        ...earlyRead("get_columns", {}),
        then: (columns) =>
          (columns as { status_id: number }[]).map((c) =>
            earlyRead("get_issues", { ...COUNTER, statusId: String(c.status_id) }),
          ),
      },
    ]);
    const { result } = renderHook(() => useRedmine(), { wrapper: ahead });
    // The start-up ends only once what follows has gone out, so every reply can come in one batch.
    await waitFor(() => expect(result.current.isRedmineReady).toBe(true));
    expect(issuePages()).toHaveLength(1);
    expect(invoke.mock.calls.map(([cmd]) => cmd)).toEqual([
      "get_config_velk",
      "setup_redmine",
      "get_columns_velk",
      "get_issues_velk",
    ]);
    const columns = await act(() => result.current.getColumns());
    const counter = await act(() => result.current.getIssues("1", 3, null, 1, 0));
    expect(columns).toEqual([{ id: "done", title: "Done", status_id: 3 }]);
    expect(counter).toEqual({ issues: [], total_count: 9 });
    expect(invoke).toHaveBeenCalledTimes(4);
  });

  it("is not sent without a client set up", async () => {
    serve({ get_config_velk: { ...READY_CONFIG, api_key: "" } });
    const { result } = renderHook(() => useRedmine(), { wrapper: pageAhead });
    await waitFor(() => expect(result.current.isInitialLoading).toBe(false));
    expect(invoke.mock.calls.map(([cmd]) => cmd)).toEqual(["get_config_velk"]);
  });
});

describe("useRedmine operations", () => {
  it.each<[string, (h: ReturnType<typeof useRedmine>) => Promise<unknown>, string, unknown]>([
    [
      "getIssues(12)",
      (h) => h.getIssues(12),
      "get_issues_velk",
      { projectId: "12", statusId: null, parentId: null, limit: 100, offset: 0 },
    ],
    [
      "getIssues(12, 3, none, 20, 40)",
      (h) => h.getIssues(12, 3, "none", 20, 40),
      "get_issues_velk",
      { projectId: "12", statusId: "3", parentId: "none", limit: 20, offset: 40 },
    ],
    [
      "getIssues(12, 3, 57)",
      (h) => h.getIssues(12, 3, 57),
      "get_issues_velk",
      { projectId: "12", statusId: "3", parentId: "57", limit: 100, offset: 0 },
    ],
    [
      "getIssues with limit 0",
      (h) => h.getIssues("12", null, null, 0, 0),
      "get_issues_velk",
      { projectId: "12", statusId: null, parentId: null, limit: 0, offset: 0 },
    ],
    ["getProjectDetails", (h) => h.getProjectDetails(4), "get_project_details_velk", { projectId: "4" }],
    [
      "getTimeEntries",
      (h) => h.getTimeEntries("2026-01-05", "2026-01-11"),
      "get_time_entries_velk",
      { from: "2026-01-05", to: "2026-01-11", userId: "me" },
    ],
    [
      "updateIssueStatus",
      (h) => h.updateIssueStatus(8, "3"),
      "update_issue_velk",
      { issueId: 8, issueData: { status_id: 3 } },
    ],
    [
      "updateIssue",
      (h) => h.updateIssue("8", { subject: "s", description: "d" }),
      "update_issue_velk",
      { issueId: 8, issueData: { subject: "s", description: "d" } },
    ],
    [
      "addIssueNote",
      (h) => h.addIssueNote(8, "hi"),
      "update_issue_velk",
      { issueId: 8, issueData: { notes: "hi" } },
    ],
    ["deleteAccount(5)", (h) => h.deleteAccount(5), "delete_account_velk", { id: 5 }],
    ["deleteAccount('5')", (h) => h.deleteAccount("5"), "delete_account_velk", { id: "5" }],
    ["getIssueDetails('3.9')", (h) => h.getIssueDetails("3.9"), "get_issue_details_velk", { issueId: 3 }],
    [
      "getIssueDetails('12abc')",
      (h) => h.getIssueDetails("12abc"),
      "get_issue_details_velk",
      { issueId: 12 },
    ],
    ["getIssueDetails('abc')", (h) => h.getIssueDetails("abc"), "get_issue_details_velk", { issueId: null }],
    [
      "logTime",
      (h) => h.logTime("8", "1.5", "9", "c", "2026-01-05"),
      "log_time_velk",
      { timeEntry: { issue_id: 8, hours: 1.5, activity_id: 9, comments: "c", spent_on: "2026-01-05" } },
    ],
    [
      "searchIssuesGlobal",
      (h) => h.searchIssuesGlobal("42"),
      "search_issues_velk",
      { query: "42", projectId: null },
    ],
    ["getSavedFilters", (h) => h.getSavedFilters(), "get_saved_filters_velk", { accountId: 2 }],
    [
      "saveFilter",
      (h) => h.saveFilter("v", { assigned_to: ["3"] }),
      "save_filter_velk",
      { accountId: 2, name: "v", filterData: { assigned_to: ["3"] } },
    ],
    [
      "savePriorityColor",
      (h) => h.savePriorityColor("4", "#aabbcc"),
      "save_priority_color_velk",
      { priorityId: 4, colorHex: "#aabbcc" },
    ],
    [
      "addAccount",
      (h) => h.addAccount("n", "u", "k"),
      "add_account_velk",
      { name: "n", url: "u", apiKey: "k" },
    ],
    ["getColumns", (h) => h.getColumns(), "get_columns_velk", {}],
  ])("%s", async (_name, run, command, wire) => {
    const { result } = await readyHook();
    await act(() => run(result.current));
    expect(lastWire()).toEqual([command, wire]);
  });

  it("maps a command failure to the user's message", async () => {
    const { result } = await readyHook({
      get_issue_details_velk: fail(
        "invalid args `issueId` for command `get_issue_details_velk`: invalid type: null",
      ),
      delete_issue_velk: fail("ERR_HTTP_400"),
    });
    await expect(result.current.getIssueDetails("abc")).rejects.toThrow(
      "Algo ha salido mal. Por favor, inténtalo de nuevo. (invalid args `issueId` for command `get_issue_details_velk`: invalid type: null)",
    );
    await act(() => changeLanguage("en"));
    await expect(result.current.deleteIssue(1)).rejects.toThrow(
      "Something went wrong. Please try again. (ERR_HTTP_400)",
    );
  });

  it("sends accountId null when no account is active", async () => {
    serve({ get_config_velk: { ...READY_CONFIG, active_account_id: null } });
    const { result } = renderHook(() => useRedmine());
    await waitFor(() => expect(result.current.isRedmineReady).toBe(true));
    await act(() => result.current.getSavedFilters());
    expect(lastWire()).toEqual(["get_saved_filters_velk", { accountId: null }]);
  });
});

describe("useRedmine loading flag", () => {
  function deferredServe() {
    const pending: Array<() => void> = [];
    invoke.mockImplementation(() => new Promise((resolve) => pending.push(() => resolve(null))));
    return () => pending.splice(0).forEach((finish) => finish());
  }

  it.each<[string, (h: ReturnType<typeof useRedmine>) => Promise<unknown>, boolean]>([
    ["getProjects", (h) => h.getProjects(), false],
    ["getIssues", (h) => h.getIssues(1), false],
    ["getSavedFilters", (h) => h.getSavedFilters(), false],
    ["searchIssuesGlobal", (h) => h.searchIssuesGlobal("x"), false],
    ["getIssueDetails", (h) => h.getIssueDetails(1), true],
    ["getActivities", (h) => h.getActivities(), true],
    ["getAccounts", (h) => h.getAccounts(), true],
    ["deleteIssue", (h) => h.deleteIssue(1), true],
  ])("%s sets loading: %s", async (_name, run, marks) => {
    const { result } = await readyHook();
    const finish = deferredServe();
    let call!: Promise<unknown>;
    act(() => {
      call = run(result.current);
    });
    expect(result.current.loading).toBe(marks);
    await act(async () => {
      finish();
      await call;
    });
    expect(result.current.loading).toBe(false);
  });

  it("clears loading after a failure too", async () => {
    const { result } = await readyHook({
      delete_issue_velk: fail("ERR_SERVER"),
    });
    await act(() => expect(result.current.deleteIssue(1)).rejects.toThrow());
    expect(result.current.loading).toBe(false);
  });
});

describe("getWithCache, saveConfig, testConnection", () => {
  it("getWithCache does nothing before the copy is ready", async () => {
    serve({ get_config_velk: { url: null, api_key: null } });
    const { result } = renderHook(() => useRedmine());
    await waitFor(() => expect(result.current.isInitialLoading).toBe(false));
    invoke.mockClear();
    const callback = vi.fn();
    await act(() => result.current.getWithCache("get_projects", {}, callback));
    expect(invoke).not.toHaveBeenCalled();
    expect(callback).not.toHaveBeenCalled();
  });

  it("getWithCache passes truthy replies on, drops null ones, and logs and hands on failures", async () => {
    const { result } = await readyHook({
      get_projects_velk: [{ id: 1 }],
      get_statuses_velk: null,
      get_users_velk: fail("ERR_SERVER"),
    });
    const callback = vi.fn();
    const onFailure = vi.fn();
    await act(() => result.current.getWithCache("get_projects", {}, callback, onFailure));
    await act(() => result.current.getWithCache("get_statuses", {}, callback, onFailure));
    await act(() => result.current.getWithCache("get_users", {}, callback));
    await act(() => result.current.getWithCache("get_users", {}, callback, onFailure));
    expect(callback.mock.calls).toEqual([[[{ id: 1 }]]]);
    expect(console.error).toHaveBeenCalledWith("Load failed:", expect.any(Error));
    expect(onFailure).toHaveBeenCalledOnce();
    expect(failureText(onFailure.mock.calls[0][0])).toBe(mapCommandError("ERR_SERVER"));
  });

  it("saveConfig works before readiness and lays the saved keys over this copy only", async () => {
    serve({ get_config_velk: { url: "", api_key: "", last_project_id: 1, weekly_goal: 40 } });
    const first = renderHook(() => useRedmine());
    const second = renderHook(() => useRedmine());
    await waitFor(() => expect(first.result.current.isInitialLoading).toBe(false));
    await waitFor(() => expect(second.result.current.isInitialLoading).toBe(false));
    invoke.mockClear();
    await act(() => first.result.current.saveConfig({ last_project_id: 7, weekly_goal: null }));
    expect(invoke.mock.calls).toEqual([
      ["save_config_velk", { data: { last_project_id: 7, weekly_goal: null } }],
    ]);
    expect(first.result.current.config).toMatchObject({ last_project_id: 7, weekly_goal: 40 });
    expect(second.result.current.config).toMatchObject({ last_project_id: 1 });
    expect(first.result.current.loading).toBe(false);
  });

  it("saveConfig rejects with the command's own text and leaves config alone", async () => {
    const { result } = await readyHook({
      save_config_velk: fail("database is locked"),
    });
    await act(() => expect(result.current.saveConfig({ theme: "dark" })).rejects.toBe("database is locked"));
    expect(result.current.config).toEqual(READY_CONFIG);
  });

  it("testConnection sets up the client, reads the user and turns the copy ready", async () => {
    serve({
      get_config_velk: { url: null, api_key: null },
      get_current_user_velk: { id: 3, firstname: "A" },
    });
    const { result } = renderHook(() => useRedmine());
    await waitFor(() => expect(result.current.isInitialLoading).toBe(false));
    invoke.mockClear();
    let user: unknown;
    await act(async () => {
      user = await result.current.testConnection("http://h", "key");
    });
    expect(user).toEqual({ id: 3, firstname: "A" });
    expect(invoke.mock.calls).toEqual([
      ["setup_redmine", { url: "http://h", apiKey: "key" }],
      ["get_current_user_velk", {}],
    ]);
    expect(result.current.isRedmineReady).toBe(true);
    await act(() => result.current.getProjects());
    expect(lastWire()[0]).toBe("get_projects_velk");
  });

  it("testConnection failure maps the text and keeps readiness", async () => {
    serve({
      get_config_velk: { url: null, api_key: null },
      get_current_user_velk: fail("ERR_AUTH"),
    });
    const { result } = renderHook(() => useRedmine());
    await waitFor(() => expect(result.current.isInitialLoading).toBe(false));
    await act(() =>
      expect(result.current.testConnection("http://h", "bad")).rejects.toThrow(
        "Error de autenticación: Revisa tu API Key.",
      ),
    );
    expect(result.current.isRedmineReady).toBe(false);
  });
});
