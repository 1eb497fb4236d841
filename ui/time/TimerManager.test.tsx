import { act, cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { format } from "date-fns";
import { useLayoutEffect } from "react";
import { i18n } from "../i18n";
import { Toaster } from "../kit";
import { configuredFake, installDomShims, type FakeNative } from "../shell/testing/fakeNative";
import { TIMERS_KEY } from "./timerLogic";

const native = vi.hoisted(() => ({ current: null as FakeNative | null }));
vi.mock("../host", () => ({
  invoke: (cmd: string, args?: Record<string, unknown>) => native.current!.invoke(cmd, args),
}));

const { useTimers } = await import("./useTimers");
const { TimerManager } = await import("./TimerManager");

const task = (id: number, project: string | null = "Demo") => ({
  id,
  subject: `Task ${id}`,
  project: project === null ? null : { id: 1, name: project },
});

const started: { current: ReturnType<typeof useTimers> | null } = { current: null };
function Shell() {
  const timer = useTimers();
  useLayoutEffect(() => {
    started.current = timer;
  });
  return (
    <>
      <Toaster />
      <TimerManager timer={timer} />
    </>
  );
}

const stored = () => JSON.parse(localStorage.getItem(TIMERS_KEY) ?? "null") as unknown;

async function mount(fake: FakeNative, timers: unknown[]) {
  native.current = fake;
  localStorage.setItem(TIMERS_KEY, JSON.stringify(timers));
  render(<Shell />);
  await act(() => vi.advanceTimersByTimeAsync(0));
  const user = userEvent.setup({ advanceTimers: (ms) => vi.advanceTimersByTime(ms) });
  // The stack's code loads when the first timer shows.
  await user.click(await screen.findByTestId("timer-stack-button"));
  return user;
}

const cardOf = (id: number) =>
  screen.getAllByTestId("timer-card").find((c) => c.getAttribute("data-task-id") === String(id))!;

beforeEach(async () => {
  installDomShims();
  vi.useFakeTimers({ shouldAdvanceTime: true });
  localStorage.clear();
  await i18n.changeLanguage("en");
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  started.current = null;
});

describe("TimerManager", () => {
  it("renders nothing without timers", async () => {
    native.current = configuredFake();
    render(<Shell />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.queryByTestId("timer-manager")).toBeNull();
    expect(stored()).toEqual([]);
  });

  it("converts older stored shapes at start and writes them back at once", async () => {
    const now = Date.now();
    await mount(configuredFake(), [
      { task: task(1), elapsed: 65_000, isPaused: true, lastStarted: now },
      {
        task: task(2, null),
        elapsedSeconds: 10,
        isPaused: false,
        startTime: new Date(now - 3_600_000).toISOString(),
      },
    ]);
    expect(stored()).toEqual([
      { task: task(1), isPaused: true, accumulatedMs: 65_000, currentRunStartTime: null },
      { task: task(2, null), isPaused: false, accumulatedMs: 10_000, currentRunStartTime: now - 3_600_000 },
    ]);
    expect(within(cardOf(1)).getByTestId("timer-time")).toHaveTextContent("00:01:05");
    // Time the application was closed counts.
    expect(within(cardOf(2)).getByTestId("timer-time")).toHaveTextContent("01:00:10");
    expect(cardOf(2)).toHaveTextContent("Without project");
    expect(screen.getByTestId("timer-count")).toHaveTextContent("2");
    expect(screen.getByTestId("timer-running-dot")).toBeInTheDocument();
  });

  it("stops with the rounding step, proposes the default activity and logs today's entry", async () => {
    const fake = configuredFake({ timer_rounding_minutes: 15, default_activity_id: 9 });
    fake.activities = [
      { id: 8, name: "Design" },
      { id: 9, name: "Development" },
    ];
    const logged: Record<string, unknown>[] = [];
    fake.extraCommands.log_time_velk = (args) => {
      logged.push(args);
      return { id: 1 };
    };
    const user = await mount(fake, [
      { task: task(3), isPaused: false, accumulatedMs: 15 * 60_000, currentRunStartTime: Date.now() - 1000 },
    ]);
    await user.click(within(cardOf(3)).getByTestId("timer-stop"));
    const dialog = await screen.findByTestId("stop-dialog");
    expect(within(dialog).getByLabelText("Hours")).toHaveValue("0:30");
    expect(within(dialog).getByTestId("stop-task")).toHaveTextContent("#3: Task 3");
    await waitFor(() =>
      expect(within(dialog).getByTestId("activity-select")).toHaveTextContent("Development"),
    );
    expect((stored() as { isPaused: boolean }[])[0].isPaused).toBe(true);
    await user.type(within(dialog).getByLabelText("Time entry comments..."), "Pairing");
    await user.click(within(dialog).getByTestId("stop-send"));
    await waitFor(() => expect(stored()).toEqual([]));
    expect(logged).toEqual([
      {
        timeEntry: {
          issue_id: 3,
          hours: 0.5,
          activity_id: 9,
          comments: "Pairing",
          spent_on: format(new Date(), "yyyy-MM-dd"),
        },
      },
    ]);
    expect(await screen.findByText("Operation completed")).toBeInTheDocument();
  });

  it("keeps the timer paused with its time when the entry is refused", async () => {
    const fake = configuredFake();
    fake.activities = [{ id: 8, name: "Design" }];
    fake.failures.log_time_velk = "HTTP 422";
    const user = await mount(fake, [
      { task: task(4), isPaused: true, accumulatedMs: 90_000, currentRunStartTime: null },
    ]);
    await user.click(within(cardOf(4)).getByTestId("timer-stop"));
    const dialog = await screen.findByTestId("stop-dialog");
    expect(within(dialog).getByLabelText("Hours")).toHaveValue("0:01");
    await waitFor(() => expect(within(dialog).getByTestId("stop-send")).toBeEnabled());
    vi.spyOn(console, "error").mockImplementation(() => {});
    await user.click(within(dialog).getByTestId("stop-send"));
    expect(await screen.findByText("An error occurred")).toBeInTheDocument();
    expect(screen.getByTestId("stop-dialog")).toBeInTheDocument();
    expect(stored()).toEqual([
      { task: task(4), isPaused: true, accumulatedMs: 90_000, currentRunStartTime: null },
    ]);
  });

  it("asks before discarding: going back keeps the timer, confirming removes it", async () => {
    const fake = configuredFake();
    const user = await mount(fake, [
      { task: task(5), isPaused: true, accumulatedMs: 1000, currentRunStartTime: null },
    ]);
    await user.click(within(cardOf(5)).getByTestId("timer-stop"));
    await user.click(await screen.findByTestId("stop-discard"));
    expect(screen.getByRole("alertdialog", { name: "Discard time?" })).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "No, go back" }));
    expect(screen.getByTestId("stop-dialog")).toBeInTheDocument();
    expect(stored()).toHaveLength(1);
    await user.click(screen.getByTestId("stop-discard"));
    await user.click(screen.getByRole("button", { name: "Yes, discard" }));
    await waitFor(() => expect(stored()).toEqual([]));
    expect(screen.queryByTestId("stop-dialog")).toBeNull();
    expect(await screen.findByText("Timer discarded")).toBeInTheDocument();
  });

  it("asks before resetting and leaves the card paused at zero", async () => {
    const user = await mount(configuredFake(), [
      { task: task(6), isPaused: false, accumulatedMs: 5000, currentRunStartTime: Date.now() },
    ]);
    await user.click(within(cardOf(6)).getByTestId("timer-reset"));
    await user.click(screen.getByRole("button", { name: "No, cancel" }));
    expect((stored() as { accumulatedMs: number }[])[0].accumulatedMs).toBe(5000);
    await user.click(within(cardOf(6)).getByTestId("timer-reset"));
    await user.click(screen.getByRole("button", { name: "Yes, reset" }));
    await waitFor(() =>
      expect(stored()).toEqual([
        { task: task(6), isPaused: true, accumulatedMs: 0, currentRunStartTime: null },
      ]),
    );
    expect(within(cardOf(6)).getByTestId("timer-time")).toHaveTextContent("00:00:00");
  });

  it("resumes exclusively with play, concurrently with plus", async () => {
    const now = Date.now();
    const user = await mount(configuredFake(), [
      { task: task(7), isPaused: false, accumulatedMs: 0, currentRunStartTime: now },
      { task: task(8), isPaused: true, accumulatedMs: 0, currentRunStartTime: null },
      { task: task(9), isPaused: true, accumulatedMs: 0, currentRunStartTime: null },
    ]);
    const running = () => (stored() as { isPaused: boolean }[]).map((t) => !t.isPaused);
    await user.click(within(cardOf(9)).getByTestId("timer-resume-concurrent"));
    expect(running()).toEqual([true, false, true]);
    await user.click(within(cardOf(8)).getByTestId("timer-resume"));
    expect(running()).toEqual([false, true, false]);
    act(() => started.current!.startTimerExclusive(task(10)));
    expect(running()).toEqual([false, false, false, true]);
  });
});
