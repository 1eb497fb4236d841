import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from "vitest";
import type { Settings, SettingsPatch } from "../data/useRedmine";
import { i18n } from "../i18n";
import { Toaster } from "../kit";
import {
  configuredFake,
  createFakeNative,
  installDomShims,
  type FakeNative,
} from "../shell/testing/fakeNative";

const native = vi.hoisted(() => ({ current: null as FakeNative | null }));
const reload = vi.hoisted(() => vi.fn());

vi.mock("../host", () => ({
  invoke: (cmd: string, args?: Record<string, unknown>) => native.current!.invoke(cmd, args),
}));
vi.mock("./reload", () => ({ reloadPage: reload }));

const { SettingsDialog } = await import("./SettingsDialog");

type User = ReturnType<typeof userEvent.setup>;

interface Harness {
  user: User;
  onSave: ReturnType<typeof vi.fn<(data: SettingsPatch) => Promise<boolean>>>;
  onOpenChange: ReturnType<typeof vi.fn<(open: boolean) => void>>;
  rerender: (open: boolean, config?: Settings | null) => void;
}

/** The dialog as the shell hosts it: its own data hook copy, a store-backed save handler. */
async function renderDialog(fake: FakeNative, options: { saveResult?: boolean } = {}): Promise<Harness> {
  native.current = fake;
  const user = userEvent.setup({ advanceTimers: (ms) => vi.advanceTimersByTime(ms) });
  const onSave = vi.fn(async (data: SettingsPatch) => {
    if (options.saveResult === false) return false;
    await fake.invoke("save_config_velk", { data });
    return true;
  });
  const onOpenChange = vi.fn<(open: boolean) => void>();
  const config = (await fake.invoke("get_config_velk")) as Settings;
  fake.calls.length = 0;
  const ui = (open: boolean, initialConfig: Settings | null) => (
    <>
      <Toaster />
      <SettingsDialog open={open} onOpenChange={onOpenChange} onSave={onSave} initialConfig={initialConfig} />
    </>
  );
  const view = render(ui(false, config));
  // The dialog's hook copy sets itself up at mount, before the user can open it.
  await act(() => vi.advanceTimersByTimeAsync(0));
  view.rerender(ui(true, config));
  await screen.findByTestId("settings-dialog");
  return { user, onSave, onOpenChange, rerender: (open, c = config) => view.rerender(ui(open, c)) };
}

async function openAppSection(user: User) {
  await user.click(screen.getByTestId("section-app"));
}

const consoleSpies: MockInstance<(...args: unknown[]) => void>[] = [];

beforeEach(async () => {
  installDomShims();
  vi.useFakeTimers({ shouldAdvanceTime: true });
  reload.mockReset();
  document.documentElement.className = "";
  await i18n.changeLanguage("es");
  for (const method of ["log", "info", "warn", "error", "debug"] as const) {
    consoleSpies.push(vi.spyOn(console, method));
  }
});

afterEach(() => {
  // Whatever a test did, no API key may reach the console.
  for (const spy of consoleSpies.splice(0)) {
    const printed = JSON.stringify(spy.mock.calls.map((args: unknown[]) => args.map(String)));
    expect(printed).not.toContain("good-key");
    expect(printed).not.toContain("bad-key");
    spy.mockRestore();
  }
  cleanup();
  vi.useRealTimers();
});

describe("preferences", () => {
  it("opens with the stored values and saves exactly the preference keys", async () => {
    const fake = configuredFake({
      weekly_goal: 0,
      daily_goal: 0,
      timer_rounding_minutes: 7,
      language: "en",
      working_days: { "1": 6, "2": 8, "3": 8, "4": 8, "5": 4 },
    });
    fake.activities = [
      { id: 8, name: "Design" },
      { id: 9, name: "Development" },
    ];
    const { user, onSave } = await renderDialog(fake);
    await openAppSection(user);

    expect(screen.getByLabelText("Horas Semanales")).toHaveValue(40);
    expect(screen.getByLabelText("Horas Diarias")).toHaveValue(8);
    expect(screen.getByTestId("activity-select")).toHaveTextContent("Ninguno");
    expect(screen.getByTestId("language-select")).toHaveTextContent("English");
    expect(screen.getByTestId("rounding-select")).toHaveTextContent("");
    expect(screen.getByTestId("weekday-6")).toHaveValue(null);
    // Weekday letters follow the interface language, not the one chosen in the select.
    expect(screen.getByText("X")).toBeInTheDocument();

    fireEvent.change(screen.getByTestId("weekday-1"), { target: { value: "" } });
    expect(screen.getByTestId("weekday-1")).toHaveValue(0);
    fireEvent.change(screen.getByTestId("weekday-3"), { target: { value: "7.5" } });
    await user.click(screen.getByRole("switch"));

    await user.click(screen.getByTestId("save-prefs"));
    expect(onSave).toHaveBeenCalledWith({
      default_activity_id: null,
      show_subtasks_in_tabrivo: true,
      language: "en",
      font_size: "normal",
      timer_reminder_minutes: 60,
      timer_rounding_minutes: 7,
      theme: "light",
      weekly_goal: 40,
      daily_goal: 8,
      working_days: { "1": 0, "2": 8, "3": 7.5, "4": 8, "5": 4 },
    });
    await waitFor(() => expect(i18n.language).toBe("en"));
    expect(await screen.findByText("Operation completed")).toBeInTheDocument();
    expect(reload).not.toHaveBeenCalled();
  });

  it("sends null for an emptied goal and a chosen activity as an integer", async () => {
    const fake = configuredFake({ weekly_goal: 37.5 });
    fake.activities = [{ id: 9, name: "Development" }];
    const { user, onSave } = await renderDialog(fake);
    await openAppSection(user);
    fireEvent.change(screen.getByLabelText("Horas Semanales"), { target: { value: "" } });
    await user.click(screen.getByTestId("activity-select"));
    await user.click(await screen.findByRole("option", { name: "Development" }));
    await user.click(screen.getByTestId("save-prefs"));
    expect(onSave.mock.calls[0][0]).toMatchObject({ weekly_goal: null, default_activity_id: 9 });
    expect(fake.settings.weekly_goal).toBe(37.5);
  });

  it("holds back the language switch when storing failed", async () => {
    const { user } = await renderDialog(configuredFake({ language: "en" }), { saveResult: false });
    await openAppSection(user);
    await user.click(screen.getByTestId("save-prefs"));
    await act(() => vi.advanceTimersByTimeAsync(50));
    expect(i18n.language).toBe("es");
  });

  it("the theme button applies at once without storing, and the next opening shows the stored theme", async () => {
    const fake = configuredFake({ theme: "light" });
    const { user, rerender } = await renderDialog(fake);
    await openAppSection(user);
    await user.click(screen.getByTestId("theme-toggle"));
    expect(document.documentElement).toHaveClass("dark");
    expect(fake.callsOf("save_config_velk")).toHaveLength(0);

    rerender(false);
    await waitFor(() => expect(screen.queryByTestId("settings-dialog")).not.toBeInTheDocument());
    expect(document.documentElement).toHaveClass("dark");
    rerender(true);
    expect(await screen.findByTestId("theme-toggle")).toHaveAttribute("data-theme", "light");
    await user.click(screen.getByTestId("theme-toggle"));
    expect(document.documentElement).toHaveClass("dark");
  });
});

describe("priority colours", () => {
  it("stores one colour 300 ms after the last change, each priority on its own", async () => {
    const fake = configuredFake();
    fake.priorities = [
      { id: 1, name: "Low" },
      { id: 2, name: "Normal" },
    ];
    fake.priorityColors = { "2": "#00ff00" };
    const { user } = await renderDialog(fake);
    await openAppSection(user);
    const low = await screen.findByLabelText("Low");
    const normal = screen.getByLabelText("Normal");
    expect(low).toHaveValue("#3b82f6");
    expect(normal).toHaveValue("#00ff00");

    for (const color of ["#100000", "#200000", "#300000"]) {
      fireEvent.change(low, { target: { value: color } });
      await act(() => vi.advanceTimersByTimeAsync(200));
    }
    fireEvent.change(normal, { target: { value: "#0000ff" } });
    expect(low).toHaveValue("#300000");
    expect(fake.callsOf("save_priority_color_velk")).toHaveLength(0);

    await act(() => vi.advanceTimersByTimeAsync(100));
    expect(fake.callsOf("save_priority_color_velk")).toEqual([{ priorityId: 1, colorHex: "#300000" }]);
    await act(() => vi.advanceTimersByTimeAsync(200));
    expect(fake.callsOf("save_priority_color_velk")).toEqual([
      { priorityId: 1, colorHex: "#300000" },
      { priorityId: 2, colorHex: "#0000ff" },
    ]);
  });

  it("still stores a change made just before the dialog closes", async () => {
    const fake = configuredFake();
    fake.priorities = [{ id: 4, name: "Urgent" }];
    const { user, rerender } = await renderDialog(fake);
    await openAppSection(user);
    fireEvent.change(await screen.findByLabelText("Urgent"), { target: { value: "#abcdef" } });
    rerender(false);
    await act(() => vi.advanceTimersByTimeAsync(400));
    expect(fake.priorityColors).toEqual({ "4": "#abcdef" });
  });
});

describe("accounts", () => {
  function twoAccounts() {
    const fake = configuredFake();
    fake.accounts.push({ id: 2, name: "Home", url: "http://127.0.0.1:4000", apiKey: "other" });
    return fake;
  }

  it.each([
    ["another account", "Home", 2],
    ["the active account", "Work", 1],
  ])("choosing %s stores it, closes the dialog and reloads", async (_case, name, id) => {
    const { user, onSave, onOpenChange } = await renderDialog(twoAccounts());
    const rows = await screen.findAllByTestId("account-row");
    expect(rows.map((r) => r.dataset.active)).toEqual(["true", "false"]);
    await user.click(within(screen.getByTestId("account-list")).getByText(name));
    await waitFor(() => expect(reload).toHaveBeenCalledTimes(1));
    expect(onSave).toHaveBeenCalledWith({ active_account_id: id });
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(native.current!.settings.active_account_id).toBe(id);
  });

  it("does not reload when storing the chosen account failed", async () => {
    const { user } = await renderDialog(twoAccounts(), { saveResult: false });
    await user.click(await screen.findByText("Home"));
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(reload).not.toHaveBeenCalled();
  });

  it("adds an account with an empty key only once a name is typed, and deletes without asking", async () => {
    const fake = twoAccounts();
    const { user } = await renderDialog(fake);
    await screen.findAllByTestId("account-row");
    await user.click(screen.getByTestId("add-account"));
    const name = screen.getByPlaceholderText("Ej: Trabajo...");
    expect(name).toHaveFocus();
    await user.keyboard("{Enter}");
    expect(fake.callsOf("add_account_velk")).toHaveLength(0);

    await user.type(name, "  {Enter}");
    expect(fake.callsOf("add_account_velk")).toEqual([{ name: "  ", url: "https://", apiKey: "" }]);
    await waitFor(() => expect(screen.getAllByTestId("account-row")).toHaveLength(3));
    expect(screen.queryByPlaceholderText("Ej: Trabajo...")).not.toBeInTheDocument();

    const homeRow = screen.getAllByTestId("account-row")[1];
    await user.click(within(homeRow).getByRole("button", { name: /Eliminar/ }));
    await waitFor(() => expect(screen.getAllByTestId("account-row")).toHaveLength(2));
    expect(fake.accounts.map((a) => a.id)).toEqual([1, 3]);
  });
});

describe("server address and key", () => {
  async function typeServer(user: User, url: string, key: string) {
    const urlField = screen.getByLabelText("URL del Servidor");
    await user.clear(urlField);
    if (url) await user.type(urlField, url);
    const keyField = screen.getByLabelText("API Key", { selector: "input" });
    await user.clear(keyField);
    if (key) await user.type(keyField, key);
  }

  it("keeps the key in a password field with a show toggle", async () => {
    const { user } = await renderDialog(configuredFake());
    const keyField = screen.getByLabelText("API Key", { selector: "input" });
    expect(keyField).toHaveAttribute("type", "password");
    expect(keyField).toHaveValue("good-key");
    await user.click(screen.getByTestId("toggle-api-key"));
    expect(keyField).toHaveAttribute("type", "text");
  });

  it("refuses to save empty fields and disables the test", async () => {
    const { user, onSave } = await renderDialog(createFakeNative());
    await typeServer(user, "http://127.0.0.1:3000", "");
    expect(screen.getByTestId("test-connection")).toBeDisabled();
    await user.click(screen.getByTestId("save-server"));
    expect(await screen.findByText("Por favor, rellena todos los campos obligatorios.")).toBeInTheDocument();
    expect(onSave).not.toHaveBeenCalled();
  });

  it("a wrong key shows the authentication message and saves nothing", async () => {
    const fake = createFakeNative();
    const { user, onSave } = await renderDialog(fake);
    await typeServer(user, "http://127.0.0.1:3000", "bad-key");
    await user.click(screen.getByTestId("save-server"));
    expect(await screen.findByText("Error de autenticación: Revisa tu API Key.")).toBeInTheDocument();
    expect(onSave).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(reload).not.toHaveBeenCalled();
    expect(screen.getByTestId("save-server")).toBeEnabled();
  });

  it("a test greets the user and offers the tested server's activities", async () => {
    const fake = createFakeNative();
    fake.activities = [{ id: 8, name: "Design" }];
    const { user } = await renderDialog(fake);
    await typeServer(user, "http://127.0.0.1:3000", "good-key");
    await user.click(screen.getByTestId("test-connection"));
    expect(await screen.findByText("Operación completada! Hi, Redmine.")).toBeInTheDocument();
    await openAppSection(user);
    await user.click(screen.getByTestId("activity-select"));
    expect(await screen.findByRole("option", { name: "Design" })).toBeInTheDocument();
  });

  it("saving a tested server on a fresh store creates the first account and reloads 500 ms later", async () => {
    const fake = createFakeNative();
    const { user, onSave } = await renderDialog(fake);
    await typeServer(user, "http://127.0.0.1:3000", "good-key");
    await user.click(screen.getByTestId("save-server"));
    await waitFor(() =>
      expect(onSave).toHaveBeenCalledWith({ url: "http://127.0.0.1:3000", api_key: "good-key" }),
    );
    expect(fake.accounts.map((a) => a.name)).toEqual(["Principal"]);
    expect(reload).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(reload).toHaveBeenCalledTimes(1);
  });
});

it("the log button asks the native side to open the log folder", async () => {
  const fake = configuredFake();
  const { user } = await renderDialog(fake);
  await user.click(screen.getAllByTestId("open-logs")[0]);
  expect(fake.callsOf("open_logs_velk")).toEqual([{}]);
});
