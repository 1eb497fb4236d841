import { act, cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TimeEntry } from "../data/useRedmine";
import { Toaster, toast } from "../kit";
import { configuredFake, installDomShims, type FakeNative } from "../shell/testing/fakeNative";
import { HOURLY_RATE_KEY } from "./rate";

const native = vi.hoisted(() => ({ current: null as FakeNative | null }));
const host = vi.hoisted(() => ({
  saveAnswer: null as string | null,
  written: [] as { path: string; bytes: Uint8Array }[],
}));
vi.mock("../host", () => ({
  invoke: (cmd: string, args?: Record<string, unknown>) => native.current!.invoke(cmd, args),
  openSaveDialog: vi.fn(() => Promise.resolve(host.saveAnswer)),
  writeFileBytes: vi.fn((path: string, bytes: Uint8Array) => {
    host.written.push({ path, bytes });
    return Promise.resolve();
  }),
}));
const summarizeCalls = vi.hoisted(() => ({ count: 0 }));
vi.mock("./summary", async (importOriginal) => {
  const real = await importOriginal<typeof import("./summary")>();
  return {
    ...real,
    summarize: (...args: Parameters<typeof real.summarize>) => {
      summarizeCalls.count++;
      return real.summarize(...args);
    },
  };
});

// Rendering the charts is slow in jsdom on a busy machine.
vi.setConfig({ testTimeout: 20_000 });

const { AnalyticsView } = await import("./AnalyticsView");
const { openSaveDialog } = await import("../host");

function timeEntry(id: number, spentOn: string, hours: number, comments: string): TimeEntry {
  return {
    id,
    project: { id: 1, name: "Demo" },
    issue: { id: 40 + id, name: null },
    user: { id: 5, name: "Ana" },
    activity: { id: 9, name: "Design" },
    hours,
    comments,
    spent_on: spentOn,
  };
}

interface Pending {
  from: string;
  resolve: (entries: TimeEntry[]) => void;
}

/** A fake whose time-entry requests wait until the test answers them. */
function holdingFake() {
  const fake = configuredFake();
  const pending: Pending[] = [];
  fake.extraCommands.get_time_entries_velk = (args) =>
    new Promise<TimeEntry[]>((resolve) => pending.push({ from: String(args.from), resolve }));
  return { fake, pending };
}

function renderView(fake: FakeNative) {
  native.current = fake;
  const user = userEvent.setup();
  const view = render(
    <>
      <Toaster />
      <AnalyticsView refreshKey={0} />
    </>,
  );
  return { user, view };
}

const rows = () => screen.queryAllByTestId("entry-comments").map((row) => row.textContent);

// jsdom lays nothing out, so the charts' containers measure 0 by 0 and say so.
const quietCharts = vi.spyOn(console, "warn");

beforeEach(() => {
  quietCharts.mockImplementation((...args: unknown[]) => {
    if (!String(args[0]).includes("of chart should be greater than 0")) console.info(...args);
  });
  installDomShims();
  vi.useFakeTimers({ shouldAdvanceTime: true, toFake: ["Date"] });
  vi.setSystemTime(new Date(2026, 11, 16, 10, 0));
  localStorage.clear();
  host.saveAnswer = null;
  host.written = [];
});

afterEach(() => {
  cleanup();
  toast.dismiss();
  vi.useRealTimers();
});

describe("loading a range", () => {
  it("asks for the current month, then the previous one, and drops a reply that arrives late", async () => {
    const { fake, pending } = holdingFake();
    const { user } = renderView(fake);
    await waitFor(() => expect(pending).toHaveLength(1));
    expect(fake.callsOf("get_time_entries_velk")[0]).toMatchObject({
      from: "2026-12-01",
      to: "2026-12-31",
      userId: "me",
    });
    expect(screen.getByTestId("analytics-loading")).toBeInTheDocument();
    expect(screen.getByTestId("analytics-previous-month")).toBeDisabled();

    // December answers first so the controls unlock, then the user moves on while a refresh runs.
    act(() => pending[0].resolve([timeEntry(1, "2026-12-02", 2, "december")]));
    await waitFor(() => expect(screen.queryByTestId("analytics-loading")).toBeNull());
    await user.click(screen.getByTestId("analytics-previous-month"));
    expect(screen.getByTestId("analytics-month")).toHaveTextContent("NOVIEMBRE 2026");
    await waitFor(() => expect(pending).toHaveLength(2));
    expect(pending[1].from).toBe("2026-11-01");
    act(() => pending[1].resolve([timeEntry(2, "2026-11-03", 1.5, "november")]));
    await user.click(screen.getByRole("tab", { name: /Registros/ }));
    expect(rows()).toEqual(["november"]);
    expect(screen.getByTestId("figure-total-value")).toHaveTextContent("1.5h");
  });

  it("keeps only the newest of two replies that cross", async () => {
    const { fake, pending } = holdingFake();
    const { user, view } = renderView(fake);
    await waitFor(() => expect(pending).toHaveLength(1));
    // A new refreshKey while the first request runs: the first reply is then stale.
    view.rerender(
      <>
        <Toaster />
        <AnalyticsView refreshKey={1} />
      </>,
    );
    await waitFor(() => expect(pending).toHaveLength(2));
    act(() => pending[1].resolve([timeEntry(3, "2026-12-04", 4, "newer")]));
    act(() => pending[0].resolve([timeEntry(4, "2026-12-05", 9, "older")]));
    await waitFor(() => expect(screen.queryByTestId("analytics-loading")).toBeNull());
    await user.click(screen.getByRole("tab", { name: /Registros/ }));
    expect(rows()).toEqual(["newer"]);
    expect(screen.getByTestId("figure-peak-value")).toHaveTextContent("4.0h");
  });

  it("keeps the last entries and shows the error toast when a load fails", async () => {
    const fake = configuredFake();
    fake.extraCommands.get_time_entries_velk = () => [timeEntry(1, "2026-12-02", 2, "kept")];
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const { user } = renderView(fake);
    await waitFor(() => expect(screen.getByTestId("figure-total-value")).toHaveTextContent("2.0h"));
    fake.failures.get_time_entries_velk = "ERR_SERVER 500";
    await user.click(screen.getByTestId("analytics-next-month"));
    expect(await screen.findByText("Error al cargar datos de Redmine")).toBeInTheDocument();
    expect(screen.queryByText(/ERR_SERVER/)).toBeNull();
    expect(screen.getByTestId("figure-total-value")).toHaveTextContent("2.0h");
    expect(errors).toHaveBeenCalledWith("Error fetching analytics data:", expect.anything());
    errors.mockRestore();
  });
});

describe("the hourly rate", () => {
  it("stores each change as typed and reads an emptied rate back as 0", async () => {
    const fake = configuredFake();
    fake.extraCommands.get_time_entries_velk = () => [timeEntry(1, "2026-12-02", 8, "x")];
    const { user } = renderView(fake);
    await waitFor(() => expect(screen.queryByTestId("analytics-loading")).toBeNull());
    expect(localStorage.getItem(HOURLY_RATE_KEY)).toBe('"0"');
    await user.click(screen.getByTestId("analytics-rate-button"));
    const input = await screen.findByTestId("analytics-rate-input");
    await user.clear(input);
    await user.type(input, "12.5");
    expect(localStorage.getItem(HOURLY_RATE_KEY)).toBe('"12.5"');
    expect(screen.getByTestId("figure-revenue-value")).toHaveTextContent("100€");
    await user.clear(input);
    expect(localStorage.getItem(HOURLY_RATE_KEY)).toBe('""');
    expect(screen.getByTestId("figure-revenue-value")).toHaveTextContent("0€");

    cleanup();
    renderView(fake);
    await waitFor(() => expect(screen.queryByTestId("analytics-loading")).toBeNull());
    expect(screen.getByTestId("figure-revenue")).toHaveTextContent("0€ / hora");
    expect(localStorage.getItem(HOURLY_RATE_KEY)).toBe('"0"');
  });
});

describe("the report", () => {
  async function readyView() {
    const fake = configuredFake();
    fake.extraCommands.get_time_entries_velk = () => [
      timeEntry(1, "2026-12-02", 2, "first"),
      timeEntry(2, "2026-12-03", 1, "second"),
    ];
    const rendered = renderView(fake);
    await waitFor(() => expect(screen.queryByTestId("analytics-loading")).toBeNull());
    return rendered;
  }

  const toastTexts = () =>
    [...document.querySelectorAll("[data-sonner-toast]")].map((el) => el.textContent ?? "");

  it("closes the loading toast and shows nothing else when the save is cancelled", async () => {
    const { user } = await readyView();
    const before = summarizeCalls.count;
    await user.click(screen.getByTestId("analytics-export"));
    await waitFor(() => expect(openSaveDialog).toHaveBeenCalled());
    await waitFor(() => expect(screen.getByTestId("analytics-export")).toBeEnabled());
    await waitFor(() => expect(toastTexts().filter((text) => text.includes("PDF"))).toEqual([]));
    expect(host.written).toEqual([]);
    // Re-rendering for the export's own state does not sum the entries again.
    expect(summarizeCalls.count).toBe(before);
  });

  it("writes the document where the user chose and says so", async () => {
    host.saveAnswer = "/tmp/chosen.pdf";
    const { user } = await readyView();
    await user.click(screen.getByTestId("analytics-export"));
    await screen.findByText("PDF generado correctamente", {}, { timeout: 10_000 });
    expect(vi.mocked(openSaveDialog)).toHaveBeenLastCalledWith({
      defaultPath: "reporte_redmine_20261216.pdf",
      filters: [{ name: "PDF", extensions: ["pdf"] }],
    });
    expect(host.written).toHaveLength(1);
    const { path, bytes } = host.written[0];
    expect(path).toBe("/tmp/chosen.pdf");
    expect(new TextDecoder().decode(bytes.slice(0, 5))).toBe("%PDF-");
    await waitFor(() => expect(toastTexts().some((text) => text.includes("Preparando"))).toBe(false));
    expect(within(document.body).getByText("El archivo se ha guardado en tu ordenador")).toBeInTheDocument();
  });
});
