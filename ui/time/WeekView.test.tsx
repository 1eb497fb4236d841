import { act, cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TimeEntry } from "../data/types";
import { i18n } from "../i18n";
import { Toaster } from "../kit";
import { configuredFake, installDomShims, type FakeNative } from "../shell/testing/fakeNative";

const native = vi.hoisted(() => ({ current: null as FakeNative | null }));
const pdfLoads = vi.hoisted(() => ({ count: 0 }));
vi.mock("../host", () => ({
  invoke: (cmd: string, args?: Record<string, unknown>) => native.current!.invoke(cmd, args),
  openSaveDialog: (options: unknown) => native.current!.invoke("plugin:dialog|save", { options }),
  writeFileBytes: (path: string, bytes: Uint8Array) =>
    native.current!.invoke("plugin:fs|write_file", { path, bytes: Array.from(bytes) }),
}));
vi.mock("./pdf", async (original) => {
  const real = await original<typeof import("./pdf")>();
  return {
    loadPdfLibrary: () => {
      pdfLoads.count += 1;
      return real.loadPdfLibrary();
    },
  };
});
const { WeekView } = await import("./WeekView");

const entry = (id: number, spent_on: string, hours: number, comments = `c${id}`): TimeEntry => ({
  id,
  project: { id: 1, name: "Demo" },
  issue: { id: 10 + id, name: null },
  user: { id: 1, name: "Me" },
  activity: { id: 9, name: "Development" },
  hours,
  comments,
  spent_on,
});

interface Pending {
  args: Record<string, unknown>;
  resolve: (entries: TimeEntry[]) => void;
}

function fake(): { f: FakeNative; pending: Pending[] } {
  const f = configuredFake({ language: "en", weekly_goal: 0 });
  const pending: Pending[] = [];
  f.extraCommands.get_time_entries_velk = (args) =>
    new Promise<TimeEntry[]>((resolve) => pending.push({ args, resolve }));
  return { f, pending };
}

/** Answers a pending request and lets the view draw the reply. */
async function resolveWith(answer: () => void) {
  answer();
  await act(() => vi.advanceTimersByTimeAsync(0));
}

async function mount(f: FakeNative) {
  native.current = f;
  render(
    <>
      <Toaster />
      <WeekView refreshKey={0} />
    </>,
  );
  await act(() => vi.advanceTimersByTimeAsync(0));
  return userEvent.setup({ advanceTimers: (ms) => vi.advanceTimersByTime(ms) });
}

beforeEach(async () => {
  installDomShims();
  // Wednesday 16 December 2026, noon.
  vi.useFakeTimers({ shouldAdvanceTime: true, now: new Date(2026, 11, 16, 12) });
  await i18n.changeLanguage("en");
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("WeekView", () => {
  it("asks the day before Monday to the day after Sunday and shows only the week's entries", async () => {
    const { f, pending } = fake();
    await mount(f);
    expect(pending.map((p) => p.args)).toEqual([{ from: "2026-12-13", to: "2026-12-21", userId: "me" }]);
    await resolveWith(() =>
      pending[0].resolve([
        entry(1, "2026-12-13", 9),
        entry(2, "2026-12-14", 7.5),
        entry(3, "2026-12-16", 0.25),
        entry(4, "2026-12-16", 1),
        entry(5, "2026-12-21", 9),
      ]),
    );
    expect(screen.getByTestId("week-title")).toHaveTextContent("14 - 20 December, 26");
    expect(screen.getByTestId("week-badge")).toHaveTextContent("Weekly View 51 · 3 time entry comments...");
    expect(screen.getByTestId("week-total")).toHaveTextContent("8h 45m");
    expect(screen.getByTestId("week-goal")).toHaveTextContent("40h");
    expect(screen.getByTestId("week-goal-text")).toHaveTextContent("31.3h remaining for goal");
    const wide = screen.getByTestId("week-wide");
    const dayTotal = (day: string) =>
      within(wide.querySelector(`[data-day="${day}"]`) as HTMLElement).getByTestId("day-total");
    expect(dayTotal("2026-12-14")).toHaveTextContent("7h 30m / 8h");
    expect(dayTotal("2026-12-16")).toHaveTextContent("1h 15m / 8h");
    expect(dayTotal("2026-12-19")).toHaveTextContent(/^0h$/);
  });

  it("keeps a newer week's entries when an older week's reply arrives late", async () => {
    const { f, pending } = fake();
    const user = await mount(f);
    await user.click(screen.getByTestId("week-next"));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(pending.map((p) => p.args.from)).toEqual(["2026-12-13", "2026-12-20"]);
    await resolveWith(() => pending[1].resolve([entry(7, "2026-12-22", 2)]));
    await resolveWith(() => pending[0].resolve([entry(8, "2026-12-15", 5)]));
    expect(screen.getByTestId("week-total")).toHaveTextContent("2h");
    expect(screen.getByTestId("week-title")).toHaveTextContent("21 - 27 December, 26");
  });

  it("writes the CSV with the byte-order mark through the save dialog and loads no PDF library for it", async () => {
    const { f, pending } = fake();
    const written: { path: string; bytes: number[] }[] = [];
    f.extraCommands["plugin:dialog|save"] = () => "/tmp/week.csv";
    f.extraCommands["plugin:fs|write_file"] = (args) => {
      written.push(args as { path: string; bytes: number[] });
      return null;
    };
    const user = await mount(f);
    await resolveWith(() => pending[0].resolve([entry(1, "2026-12-14", 1.5, 'He said "ok", then\nleft')]));
    await user.click(screen.getByTestId("export-csv"));
    await waitFor(() => expect(written).toHaveLength(1));
    const bytes = Uint8Array.from(written[0].bytes);
    expect(Array.from(bytes.slice(0, 3))).toEqual([239, 187, 191]);
    expect(new TextDecoder().decode(bytes.slice(3))).toBe(
      'Date,Project,Task / Comment,Hours,Activity\n"2026-12-14","Demo","He said ""ok"", then\nleft","1.5","Development"',
    );
    expect(f.callsOf("plugin:dialog|save")[0]).toEqual({
      options: {
        filters: [{ name: "CSV", extensions: ["csv"] }],
        defaultPath: "redmine_time_entries_20261216_1200.csv",
      },
    });
    expect(await screen.findByText("Excel (CSV) generated successfully")).toBeInTheDocument();
    expect(pdfLoads.count).toBe(0);
  });

  it("writes nothing and says nothing when the dialog is cancelled, and refuses an empty week", async () => {
    const { f, pending } = fake();
    f.extraCommands["plugin:dialog|save"] = () => null;
    const user = await mount(f);
    await user.click(screen.getByTestId("export-pdf"));
    await waitFor(() =>
      expect(document.querySelector("[data-sonner-toast]")).toHaveTextContent("No entries"),
    );
    await resolveWith(() => pending[0].resolve([entry(1, "2026-12-14", 1.5)]));
    await user.click(screen.getByTestId("export-pdf"));
    await waitFor(() => expect(f.callsOf("plugin:dialog|save")).toHaveLength(1));
    await waitFor(() => expect(screen.getByTestId("export-pdf")).toBeEnabled());
    expect(f.callsOf("plugin:fs|write_file")).toHaveLength(0);
    expect(pdfLoads.count).toBe(1);
    expect(document.body.textContent).not.toMatch(/PDF generated/);
  });
});
