import { act, cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TimeEntry } from "../data/types";
import { i18n } from "../i18n";
import { Toaster } from "../kit";
import { configuredFake, installDomShims, project, type FakeNative } from "../shell/testing/fakeNative";
import type { LogTimeDialogProps } from "./LogTimeDialog";

const native = vi.hoisted(() => ({ current: null as FakeNative | null }));
vi.mock("../host", () => ({
  invoke: (cmd: string, args?: Record<string, unknown>) => native.current!.invoke(cmd, args),
}));
const { LogTimeDialog } = await import("./LogTimeDialog");

const issue = (id: number, subject: string, projectName = "Demo") => ({
  id,
  subject,
  project: { id: 1, name: projectName },
});

function fake(): FakeNative {
  const f = configuredFake({ default_activity_id: 9 });
  f.activities = [
    { id: 8, name: "Design" },
    { id: 9, name: "Development" },
  ];
  f.projects = [project(1, "Demo"), project(2, "Website")];
  f.extraCommands.get_issues_velk = (args) =>
    args.projectId === "2"
      ? { issues: [issue(40, "Landing page", "Website")], total_count: 1 }
      : { issues: [issue(1, "First"), issue(2, "Second")], total_count: 2 };
  f.extraCommands.log_time_velk = () => ({ id: 100 });
  f.extraCommands.update_time_entry_velk = () => null;
  return f;
}

async function open(f: FakeNative, props: Partial<LogTimeDialogProps> = {}) {
  native.current = f;
  const onOpenChange = vi.fn();
  const onLogged = vi.fn();
  render(
    <>
      <Toaster />
      <LogTimeDialog
        open
        onOpenChange={onOpenChange}
        onLogged={onLogged}
        date={new Date(2026, 11, 15)}
        {...props}
      />
    </>,
  );
  const dialog = await screen.findByTestId("log-time-dialog");
  await waitFor(() => expect(within(dialog).getByTestId("log-time-submit")).toBeEnabled());
  const user = userEvent.setup({ advanceTimers: (ms) => vi.advanceTimersByTime(ms) });
  return { dialog, user, onOpenChange, onLogged };
}

beforeEach(async () => {
  installDomShims();
  vi.useFakeTimers({ shouldAdvanceTime: true });
  await i18n.changeLanguage("en");
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("LogTimeDialog", () => {
  it("creates for a fixed issue: no search, the default activity, the parsed hours", async () => {
    const f = fake();
    const { dialog, user, onLogged, onOpenChange } = await open(f, { task: issue(7, "Fix login") });
    expect(within(dialog).queryByLabelText("Search Task")).toBeNull();
    expect(within(dialog).getByTestId("log-time-task")).toHaveTextContent("#7: Fix login");
    expect(within(dialog).getByTestId("log-time-description")).toHaveTextContent("Task Fix login");
    expect(within(dialog).getByTestId("log-time-date")).toHaveTextContent("15/12/2026");
    expect(f.callsOf("get_issues_velk")).toHaveLength(0);
    await user.type(within(dialog).getByLabelText("Hours"), "1:20");
    await user.type(within(dialog).getByLabelText("Comment"), 'Said "hi", then left');
    await user.click(within(dialog).getByTestId("log-time-submit"));
    await waitFor(() => expect(onLogged).toHaveBeenCalled());
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(f.callsOf("log_time_velk")).toEqual([
      {
        timeEntry: {
          issue_id: 7,
          hours: 1 + 20 / 60,
          activity_id: 9,
          comments: 'Said "hi", then left',
          spent_on: "2026-12-15",
        },
      },
    ]);
    expect(await screen.findByText("Time registered successfully")).toBeInTheDocument();
  });

  it("edits an entry of 1.1 hours: shows 01:06, the issue by its number, and saves back 1.1", async () => {
    const f = fake();
    const entry: TimeEntry = {
      id: 55,
      project: { id: 1, name: "Demo" },
      issue: { id: 321, name: null },
      user: { id: 1, name: "Me" },
      activity: { id: 8, name: "Design" },
      hours: 1.100000023841858,
      comments: "Review",
      spent_on: "2026-12-16",
    };
    const { dialog, user } = await open(f, { timeEntryToEdit: entry, date: new Date(2026, 11, 16) });
    expect(within(dialog).getByLabelText("Hours")).toHaveValue("01:06");
    expect(within(dialog).getByTestId("log-time-issue")).toHaveTextContent("#321");
    expect(within(dialog).getByTestId("log-time-description")).toHaveTextContent("Task #321");
    expect(within(dialog).getByTestId("activity-select")).toHaveTextContent("Design");
    await user.click(within(dialog).getByTestId("log-time-submit"));
    await waitFor(() => expect(f.callsOf("update_time_entry_velk")).toHaveLength(1));
    expect(f.callsOf("update_time_entry_velk")[0]).toEqual({
      timeEntryId: 55,
      timeEntry: { issue_id: 321, hours: 1.1, activity_id: 8, comments: "Review", spent_on: "2026-12-16" },
    });
  });

  it("searches from two characters after 300 ms, lists a chosen project's issues for a shorter text", async () => {
    const f = fake();
    f.searchReply = [{ id: 77, title: "Bug #77 (New): Crash", project: { name: "Demo" } }];
    const { dialog, user } = await open(f);
    expect(f.callsOf("get_issues_velk")).toEqual([
      { projectId: null, statusId: null, parentId: null, limit: 50, offset: 0 },
    ]);
    await user.type(within(dialog).getByLabelText("Search Task"), "c");
    await act(() => vi.advanceTimersByTimeAsync(400));
    expect(f.callsOf("search_issues_velk")).toHaveLength(0);
    await user.type(within(dialog).getByLabelText("Search Task"), "r");
    await act(() => vi.advanceTimersByTimeAsync(400));
    expect(f.callsOf("search_issues_velk")).toEqual([{ query: "cr", projectId: null }]);
    await user.click(within(dialog).getByTestId("log-time-issue"));
    await user.click(await screen.findByRole("option", { name: /#77 - Bug #77/ }));
    expect(within(dialog).getByTestId("log-time-issue")).toHaveTextContent("#77 - Bug #77 (New): Crash");

    await user.clear(within(dialog).getByLabelText("Search Task"));
    await user.click(within(dialog).getByTestId("log-time-project"));
    await user.click(await screen.findByRole("option", { name: "Website" }));
    await act(() => vi.advanceTimersByTimeAsync(400));
    expect(f.callsOf("get_issues_velk").at(-1)).toEqual({
      projectId: "2",
      statusId: null,
      parentId: null,
      limit: 50,
      offset: 0,
    });
    await user.click(within(dialog).getByTestId("log-time-issue"));
    expect(await screen.findByRole("option", { name: /#40 - Landing page/ })).toBeInTheDocument();
  });

  it("refuses a missing issue or a bad duration without sending", async () => {
    const f = fake();
    const { dialog, user } = await open(f);
    await user.type(within(dialog).getByLabelText("Hours"), "1:30");
    await user.click(within(dialog).getByTestId("log-time-submit"));
    expect(
      await screen.findByText("Required fields or invalid hours format (hh:mm or decimal)."),
    ).toBeInTheDocument();
    expect(f.callsOf("log_time_velk")).toHaveLength(0);
  });

  it("shows a failed load of the activities with a retry instead of staying busy", async () => {
    const f = fake();
    f.failures.get_activities_velk = "Connection refused";
    vi.spyOn(console, "error").mockImplementation(() => {});
    native.current = f;
    render(<LogTimeDialog open onOpenChange={() => {}} />);
    const alert = await screen.findByTestId("log-time-load-error");
    expect(screen.getByTestId("log-time-submit")).toBeDisabled();
    delete f.failures.get_activities_velk;
    await userEvent
      .setup({ advanceTimers: (ms) => vi.advanceTimersByTime(ms) })
      .click(within(alert).getByRole("button", { name: "Retry" }));
    await waitFor(() => expect(screen.queryByTestId("log-time-load-error")).toBeNull());
    await waitFor(() => expect(screen.getByTestId("log-time-submit")).toBeEnabled());
  });
});
