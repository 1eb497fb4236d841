import { act, cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { BoardViewProps } from "../board/BoardView";
import { i18n } from "../i18n";
import { toast } from "../kit";
import { HIDDEN_PROJECTS_KEY, PROJECT_ORDER_KEY } from "./projectPicker";
import type { IssueDetailDialogProps } from "../issues/IssueDetailDialog";
import {
  baseSettings,
  configuredFake,
  createFakeNative,
  installDomShims,
  project,
  type FakeNative,
} from "./testing/fakeNative";

const native = vi.hoisted(() => ({ current: null as FakeNative | null }));
const seen = vi.hoisted(() => ({
  board: null as BoardViewProps | null,
  detail: null as IssueDetailDialogProps | null,
}));

vi.mock("../host", () => ({
  invoke: (cmd: string, args?: Record<string, unknown>) => native.current!.invoke(cmd, args),
}));
vi.mock("../board/BoardView", () => ({
  BoardView: (props: BoardViewProps) => {
    seen.board = props;
    return <div data-testid="board">board {props.projectId}</div>;
  },
}));
vi.mock("../issues/IssueDetailDialog", () => ({
  IssueDetailDialog: (props: IssueDetailDialogProps) => {
    seen.detail = props;
    return null;
  },
}));

const { AppShell } = await import("./AppShell");

const seeded = [
  project(1, "Demo"),
  project(2, "Website"),
  project(3, "Website API", { id: 2, name: "Website" }),
];

function withProjects(fake: FakeNative, list = seeded) {
  fake.projects = list;
  return fake;
}

async function renderShell(fake: FakeNative) {
  native.current = fake;
  const user = userEvent.setup({ advanceTimers: (ms) => vi.advanceTimersByTime(ms) });
  render(<AppShell />);
  await screen.findByTestId(fake.settings.active_account_id ? "project-picker" : "configure-prompt");
  return user;
}

async function openPicker(user: ReturnType<typeof userEvent.setup>) {
  await user.click(screen.getByTestId("project-picker"));
  return screen.findByRole("menu");
}

beforeEach(async () => {
  installDomShims();
  vi.useFakeTimers({ shouldAdvanceTime: true });
  window.localStorage.clear();
  document.documentElement.className = "";
  seen.board = null;
  seen.detail = null;
  await i18n.changeLanguage("es");
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("start-up", () => {
  it("shows the loading screen in Spanish, then the configure prompt without loading projects", async () => {
    native.current = createFakeNative(baseSettings({ language: "en" }));
    render(<AppShell />);
    expect(screen.getByText("Iniciando Tabrivo...")).toBeInTheDocument();
    await screen.findByTestId("configure-prompt");
    // The stored language is applied once the settings have come.
    expect(await screen.findByText("Configuration Required")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Configure Redmine" })).toBeInTheDocument();
    expect(screen.getByTestId("selected-project")).toHaveTextContent("Loading...");
    expect(native.current.callsOf("get_projects_velk")).toHaveLength(0);
  });

  it.each([
    ["large", "dark", ["font-large", "dark"]],
    ["small", "light", ["font-small"]],
    ["", "light", []],
  ])("applies text size %j and theme %j on the html element once", async (font_size, theme, classes) => {
    document.documentElement.className = "font-xl dark";
    if (font_size === "") document.documentElement.className = "dark";
    await renderShell(createFakeNative(baseSettings({ font_size, theme })));
    await waitFor(() => expect([...document.documentElement.classList].sort()).toEqual([...classes].sort()));
  });

  it("selects the remembered project, or the first one when it is no longer listed", async () => {
    await renderShell(withProjects(configuredFake({ last_project_id: 2 })));
    await waitFor(() => expect(screen.getByTestId("selected-project")).toHaveTextContent("Website"));
    expect(seen.board?.projectId).toBe(2);
    cleanup();
    await renderShell(withProjects(configuredFake({ last_project_id: 99 })));
    await waitFor(() => expect(screen.getByTestId("selected-project")).toHaveTextContent("Demo"));
  });
});

describe("an unreachable server", () => {
  it("shows why the projects did not load, and a retry that works once the server answers", async () => {
    const fake = withProjects(configuredFake());
    fake.failures.get_projects_velk = "connection error: Couldn't connect to server";
    const user = await renderShell(fake);
    await waitFor(() =>
      expect(screen.getByTestId("selected-project")).toHaveTextContent("Ha ocurrido un error"),
    );
    const menu = await openPicker(user);
    const failed = { name: "No se pudieron cargar los proyectos." };
    const alert = within(menu).getByRole("group", failed);
    expect(alert).toHaveTextContent("No se pudieron cargar los proyectos.");
    expect(alert).toHaveAccessibleDescription(
      "No se pudo conectar con el servidor. Revisa tu internet o la URL.",
    );

    await user.click(within(alert).getByRole("menuitem", { name: "Reintentar" }));
    await waitFor(() => expect(fake.callsOf("get_projects_velk")).toHaveLength(2));
    expect(within(menu).getByRole("group", failed)).toBeInTheDocument();

    delete fake.failures.get_projects_velk;
    await user.click(within(menu).getByRole("menuitem", { name: "Reintentar" }));
    await waitFor(() => expect(screen.getByTestId("selected-project")).toHaveTextContent("Demo"));
    expect(screen.queryByTestId("projects-error")).not.toBeInTheDocument();
    expect(seen.board?.projectId).toBe(1);
  });

  it("a failed refresh keeps the list the user has", async () => {
    const fake = withProjects(configuredFake());
    const user = await renderShell(fake);
    await waitFor(() => expect(screen.getByTestId("selected-project")).toHaveTextContent("Demo"));
    fake.failures.get_projects_velk = "ERR_SERVER";
    await user.click(screen.getByTestId("sync-button"));
    await waitFor(() => expect(fake.callsOf("get_projects_velk")).toHaveLength(2));
    const menu = await openPicker(user);
    expect(within(menu).queryByTestId("projects-error")).not.toBeInTheDocument();
    expect(within(menu).getAllByRole("menuitem")).toHaveLength(3);
    // The sync toast must not outlive this test.
    act(() => {
      toast.dismiss();
    });
    await act(() => vi.advanceTimersByTimeAsync(1000));
  });
});

describe("remembering the project and the subtask stack", () => {
  it("restores the stack, and a picker choice resets it, opens the board and is saved a second later", async () => {
    const fake = withProjects(
      configuredFake({ last_project_id: 1, last_nav_stack: [{ id: 5, subject: "Parent" }] }),
    );
    const user = await renderShell(fake);
    await waitFor(() => expect(seen.board?.navStack).toEqual([{ id: 5, subject: "Parent" }]));

    await user.click(screen.getByRole("tab", { name: /Vista Semanal/ }));
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(screen.queryByTestId("board")).not.toBeInTheDocument();
    await act(() => vi.advanceTimersByTimeAsync(1100));
    expect(fake.settings.last_nav_stack).toEqual([{ id: 5, subject: "Parent" }]);
    fake.calls.length = 0;

    const menu = await openPicker(user);
    await user.click(within(menu).getByRole("menuitem", { name: "Website API" }));
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(screen.getByTestId("board")).toBeInTheDocument();
    expect(seen.board?.navStack).toEqual([]);
    expect(seen.board?.projectId).toBe(3);

    expect(fake.callsOf("save_config_velk")).toHaveLength(0);
    await act(() => vi.advanceTimersByTimeAsync(600));
    expect(fake.callsOf("save_config_velk")).toEqual([{ data: { last_nav_stack: [], last_project_id: 3 } }]);
    expect(fake.settings.last_project_id).toBe(3);
    // Remembering where the user is reloads nothing: not the list, not the board's settings.
    const boardSettings = seen.board?.appConfig;
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(fake.calls.map((c) => c.cmd)).toEqual(["save_config_velk"]);
    expect(seen.board?.appConfig).toBe(boardSettings);
  });

  it("saves a stack change from the board with the selected project", async () => {
    const fake = withProjects(configuredFake({ last_project_id: 2 }));
    await renderShell(fake);
    await waitFor(() => expect(seen.board?.projectId).toBe(2));
    await act(() => vi.advanceTimersByTimeAsync(1100));
    fake.calls.length = 0;
    act(() => seen.board!.setNavStack([{ id: 9, subject: "Epic" }]));
    await act(() => vi.advanceTimersByTimeAsync(1100));
    expect(fake.callsOf("save_config_velk")).toEqual([
      { data: { last_nav_stack: [{ id: 9, subject: "Epic" }], last_project_id: 2 } },
    ]);
  });
});

describe("project picker storage", () => {
  it("writes back a stored value that does not parse as an empty list", async () => {
    window.localStorage.setItem(HIDDEN_PROJECTS_KEY, "not json");
    await renderShell(withProjects(configuredFake()));
    expect(window.localStorage.getItem(HIDDEN_PROJECTS_KEY)).toBe("[]");
    expect(window.localStorage.getItem(PROJECT_ORDER_KEY)).toBe("[]");
  });

  it("lists projects in the stored order and keeps hidden ones in their own section", async () => {
    window.localStorage.setItem(PROJECT_ORDER_KEY, JSON.stringify(["3", "42", "1"]));
    const user = await renderShell(withProjects(configuredFake()));
    await waitFor(() => expect(screen.getByTestId("selected-project")).toHaveTextContent("Demo"));
    let menu = await openPicker(user);
    const names = () =>
      within(menu)
        .getAllByRole("menuitem")
        .map((item) => item.textContent);
    expect(names()).toEqual(["Website API", "Demo", "Website"]);

    const demoRow = within(menu).getAllByTestId("project-row")[1];
    await user.click(within(demoRow).getByTestId("project-hide-toggle"));
    expect(names()).toEqual(["Website API", "Website"]);
    expect(JSON.parse(window.localStorage.getItem(HIDDEN_PROJECTS_KEY)!)).toEqual([1]);
    const toggle = within(menu).getByTestId("hidden-projects-toggle");
    expect(toggle).toHaveTextContent("Proyectos Ocultos (1)");

    await user.click(toggle);
    menu = screen.getByRole("menu");
    const hiddenRow = within(menu).getAllByTestId("project-row")[2];
    expect(hiddenRow).toHaveTextContent("Demo");
    await user.click(within(hiddenRow).getByTestId("project-hide-toggle"));
    expect(names()).toEqual(["Website API", "Demo", "Website"]);
    expect(window.localStorage.getItem(HIDDEN_PROJECTS_KEY)).toBe("[]");
    expect(JSON.parse(window.localStorage.getItem(PROJECT_ORDER_KEY)!)).toEqual(["3", "42", "1"]);
  });
});

describe("project picker keyboard", () => {
  it.each([["{Enter}"], ["{ArrowDown}"]])(
    "%s on the picker first opens its menu, and Escape gives the focus back to it",
    async (key) => {
      const user = await renderShell(withProjects(configuredFake()));
      await waitFor(() => expect(screen.getByTestId("selected-project")).toHaveTextContent("Demo"));
      screen.getByTestId("project-picker").focus();
      await user.keyboard(key);
      const menu = await screen.findByRole("menu");
      expect(within(menu).getAllByRole("menuitem").length).toBeGreaterThan(0);
      await user.keyboard("{Escape}");
      await waitFor(() => expect(screen.queryByRole("menu")).not.toBeInTheDocument());
      expect(screen.getByTestId("project-picker")).toHaveFocus();
      expect(screen.getByTestId("project-picker")).toHaveAttribute("aria-expanded", "false");
    },
  );
});

describe("global search", () => {
  it("ignores blanks, sends one search 500 ms after the last key, and a chosen hit opens the issue", async () => {
    const fake = withProjects(configuredFake());
    fake.searchReply = [{ id: 12, title: "Bug #12: Login fails", project: { name: "Demo" } }];
    const user = await renderShell(fake);
    const field = screen.getByTestId("global-search");

    await user.type(field, "   ");
    await act(() => vi.advanceTimersByTimeAsync(600));
    expect(fake.callsOf("search_issues_velk")).toHaveLength(0);
    expect(screen.queryByTestId("search-panel")).not.toBeInTheDocument();

    await user.clear(field);
    await user.type(field, "12");
    expect(screen.getByTestId("search-panel")).toHaveTextContent("Buscando...");
    await act(() => vi.advanceTimersByTimeAsync(400));
    expect(fake.callsOf("search_issues_velk")).toHaveLength(0);
    await act(() => vi.advanceTimersByTimeAsync(110));
    expect(fake.callsOf("search_issues_velk")).toEqual([{ query: "12", projectId: null }]);

    const hit = await screen.findByTestId("search-hit");
    expect(hit).toHaveTextContent("#12");
    expect(hit).toHaveTextContent("Bug #12: Login fails");
    await user.click(hit);
    // The dialog's code arrives a moment after it is first opened.
    await vi.waitFor(() => expect(seen.detail).toMatchObject({ issueId: 12, open: true }));
    expect(field).toHaveValue("");
    act(() => seen.detail!.onOpenChange(false));
    expect(seen.detail).toMatchObject({ issueId: null, open: false });
  });
});

describe("sync and settings saves", () => {
  it("sync raises the refresh counter, reloads the projects and tells the user", async () => {
    const fake = withProjects(configuredFake());
    const user = await renderShell(fake);
    await waitFor(() => expect(seen.board?.refreshKey).toBe(0));
    const loads = fake.callsOf("get_projects_velk").length;
    await user.click(screen.getByTestId("sync-button"));
    expect(await screen.findByText("Sincronizando con Redmine...")).toBeInTheDocument();
    expect(seen.board?.refreshKey).toBe(1);
    await waitFor(() => expect(fake.callsOf("get_projects_velk").length).toBe(loads + 1));
  });

  it("a sync whose reload fails follows the syncing toast with the error, once", async () => {
    const success = vi.spyOn(toast, "success");
    const error = vi.spyOn(toast, "error");
    const fake = withProjects(configuredFake());
    const user = await renderShell(fake);
    await waitFor(() => expect(seen.board?.refreshKey).toBe(0));
    // A board failure outside a sync is shown on the board alone.
    act(() => seen.board!.onLoadFailed!("board down", 0));
    expect(error).not.toHaveBeenCalled();

    fake.failures.get_projects_velk = "Failed to fetch";
    await user.click(screen.getByTestId("sync-button"));
    expect(success).toHaveBeenCalledWith("Sincronizando con Redmine...");
    const unreachable = "No se pudo conectar con el servidor. Revisa tu internet o la URL.";
    await waitFor(() => expect(error).toHaveBeenCalledWith(unreachable));
    expect(success.mock.invocationCallOrder[0]).toBeLessThan(error.mock.invocationCallOrder[0]);
    act(() => seen.board!.onLoadFailed!(unreachable, 1));
    expect(error).toHaveBeenCalledOnce();

    // The board alone failing a sync is told too.
    delete fake.failures.get_projects_velk;
    await user.click(screen.getByTestId("sync-button"));
    await waitFor(() => expect(seen.board?.refreshKey).toBe(2));
    act(() => seen.board!.onLoadFailed!("El servidor de Redmine devolvió un error.", 2));
    expect(error).toHaveBeenLastCalledWith("El servidor de Redmine devolvió un error.");
    expect(error).toHaveBeenCalledTimes(2);
    act(() => {
      toast.dismiss();
    });
    await act(() => vi.advanceTimersByTimeAsync(1000));
  });

  it("a failed store shows only the error toast and does not refresh the views", async () => {
    const fake = withProjects(configuredFake());
    const user = await renderShell(fake);
    fake.failures.save_config_velk = "database is locked";
    await user.click(screen.getByTestId("settings-button"));
    await user.click(await screen.findByTestId("section-app"));
    await user.click(screen.getByTestId("save-prefs"));
    expect(await screen.findByText("Ha ocurrido un error")).toBeInTheDocument();
    expect(screen.queryByText("Operación completada")).not.toBeInTheDocument();
    expect(seen.board?.refreshKey).toBe(0);
  });
});
