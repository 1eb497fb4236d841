import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BARE_ISSUE } from "../board/boardLogic";
import type { Issue } from "../data/useRedmine";
import { i18n } from "../i18n";
import { Toaster, toast } from "../kit";
import { configuredFake, installDomShims, type FakeNative } from "../shell/testing/fakeNative";

const native = vi.hoisted(() => ({ current: null as FakeNative | null, savePath: null as string | null }));
vi.mock("../host", () => ({
  invoke: (cmd: string, args?: Record<string, unknown>) => native.current!.invoke(cmd, args),
  openSaveDialog: () => Promise.resolve(native.savePath),
}));

const { IssueDetailDialog } = await import("./IssueDetailDialog");

const statuses = [
  { id: 1, name: "New" },
  { id: 2, name: "Doing" },
  { id: 3, name: "Done" },
];

function issue(id: number, patch: Partial<Issue> = {}): Issue {
  return {
    ...BARE_ISSUE,
    id,
    subject: `Issue ${id}`,
    project: { id: 7, name: "Demo" },
    status: { id: 1, name: "New" },
    ...patch,
  };
}

function server(issues: Issue[]) {
  const fake = configuredFake();
  const held = new Map<number, () => void>();
  const hold = new Set<number>();
  // What the server holds; a status the workflow refuses is kept.
  const refused = new Set<number>();
  fake.extraCommands = {
    get_statuses_velk: () => statuses,
    get_issue_details_velk: (args) => {
      const found = issues.find((i) => i.id === args.issueId);
      if (!found) throw new Error("ERR_NOT_FOUND");
      const copy = structuredClone(found);
      if (!hold.has(found.id)) return copy;
      return new Promise((resolve) => held.set(found.id, () => resolve(copy)));
    },
    get_issues_velk: (args) => ({
      issues: issues.filter((i) => i.parent?.id === Number(args.parentId)),
      total_count: 0,
    }),
    update_issue_velk: (args) => {
      const data = args.issueData as { status_id?: number };
      const target = issues.find((i) => i.id === args.issueId)!;
      if (data.status_id !== undefined && !refused.has(target.id)) {
        target.status = statuses.find((s) => s.id === data.status_id)!;
      }
      return null;
    },
    run_quarn_command: () =>
      JSON.stringify({ success: true, data: { mime: "image/png", base64: "iVBORw==" }, error: "" }),
    save_file_native: () => null,
  };
  return { fake, hold, held, refused };
}

async function renderDialog(fake: FakeNative, issueId: number) {
  native.current = fake;
  const onOpenChange = vi.fn();
  const onNavigate = vi.fn();
  const onStartTimer = vi.fn();
  const ui = (id: number | null) => (
    <>
      <Toaster />
      <IssueDetailDialog
        issueId={id}
        open={id !== null}
        onOpenChange={onOpenChange}
        onNavigate={onNavigate}
        onStartTimer={onStartTimer}
      />
    </>
  );
  const view = render(ui(null));
  // The dialog's hook copy sets itself up at mount, before anything opens it.
  await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
  view.rerender(ui(issueId));
  return { onOpenChange, onNavigate, onStartTimer, show: (id: number | null) => view.rerender(ui(id)) };
}

beforeEach(async () => {
  installDomShims();
  toast.dismiss();
  native.savePath = null;
  await i18n.changeLanguage("en");
});

afterEach(() => cleanup());

describe("IssueDetailDialog", { timeout: 20_000 }, () => {
  it("shows the issue, its notes and its subtasks with the statuses of the subtask page", async () => {
    const parent = issue(10, {
      description: "Line one\n  indented",
      estimated_hours: 2.5,
      priority: { id: 2, name: "High" },
      assigned_to: { id: 5, name: "Ana Ruiz" },
      parent: { id: 9, name: null },
      children: [issue(11, { status: null })],
      journals: [
        { id: 1, user: { id: 5, name: "Ana Ruiz" }, notes: "", created_on: "2024-03-05T14:30:00Z" },
        { id: 2, user: { id: 5, name: "Ana Ruiz" }, notes: "Looks good", created_on: "2024-03-05T14:30:00Z" },
      ],
      attachments: [{ id: 3, filename: "shot.png", content_url: "http://x/attachments/download/3/shot.png" }],
    });
    const child = issue(11, { parent: { id: 10, name: null }, status: { id: 3, name: "Done" } });
    const { fake } = server([parent, child]);
    const { onNavigate, onStartTimer } = await renderDialog(fake, 10);

    expect(await screen.findByTestId("detail-subject")).toHaveTextContent("Issue 10");
    expect(screen.getByTestId("detail-project")).toHaveTextContent("Project: Demo");
    expect(screen.getByTestId("detail-status")).toHaveTextContent("New");
    expect(screen.getByTestId("detail-estimated")).toHaveTextContent("2.50h");
    expect(screen.getByTestId("detail-spent")).toHaveTextContent("0h");
    expect(screen.getByText(/Line one/).className).toContain("whitespace-pre-wrap");
    expect(screen.getByText(/Line one/).textContent).toBe("Line one\n  indented");
    expect(within(screen.getByTestId("notes")).getAllByRole("listitem")).toHaveLength(1);
    expect(screen.getByText("Attachments (1)")).toBeInTheDocument();
    expect(fake.callsOf("get_issues_velk")).toEqual([
      { projectId: "7", statusId: null, parentId: "10", limit: 100, offset: 0 },
    ]);
    expect(screen.getByTestId("subtask-status-11")).toHaveTextContent("Done");

    fireEvent.click(screen.getByTestId("detail-parent"));
    expect(onNavigate).toHaveBeenLastCalledWith(9);
    fireEvent.click(screen.getByTestId("subtask-11"));
    expect(onNavigate).toHaveBeenLastCalledWith(11);
    fireEvent.click(screen.getByRole("button", { name: "START #11" }));
    expect(onStartTimer).toHaveBeenLastCalledWith(expect.objectContaining({ id: 11 }));
    expect(onNavigate).toHaveBeenCalledTimes(2);
  });

  it("closes with the message when the issue carries no project", async () => {
    const { fake } = server([issue(5, { project: null })]);
    const { onOpenChange } = await renderDialog(fake, 5);
    expect(await screen.findByText("Project information not available for this task.")).toBeInTheDocument();
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it("patches an accepted status without reloading, and reloads after one the server keeps", async () => {
    const user = userEvent.setup();
    const { fake, refused } = server([issue(4)]);
    await renderDialog(fake, 4);
    await screen.findByTestId("detail-subject");
    const loads = () => fake.callsOf("get_issue_details_velk").length;

    await user.click(screen.getByTestId("detail-status"));
    await user.click(await screen.findByRole("option", { name: "Doing" }));
    expect(await screen.findByText("Operation completed")).toBeInTheDocument();
    expect(screen.getByTestId("detail-status")).toHaveTextContent("Doing");
    expect(loads()).toBe(2); // the load and the read-back, no reload

    toast.dismiss();
    refused.add(4);
    await user.click(screen.getByTestId("detail-status"));
    await user.click(await screen.findByRole("option", { name: "Done" }));
    expect(await screen.findByText("An error occurred")).toBeInTheDocument();
    await waitFor(() => expect(loads()).toBe(4));
    expect(screen.getByTestId("detail-status")).toHaveTextContent("Doing");
  });

  it("shows the newest issue when an older one's reply arrives late", async () => {
    const { fake, hold, held } = server([issue(1), issue(2)]);
    hold.add(1);
    const { show } = await renderDialog(fake, 1);
    await waitFor(() => expect(held.has(1)).toBe(true));
    show(2);
    expect(await screen.findByTestId("detail-subject")).toHaveTextContent("Issue 2");
    act(() => held.get(1)!());
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(screen.getByTestId("detail-subject")).toHaveTextContent("Issue 2");
  });

  it("previews a picture from its data URL and saves a download byte for byte", async () => {
    const att = { id: 3, filename: "shot.PNG", content_url: "http://x/attachments/download/3/shot.PNG" };
    const { fake } = server([issue(6, { attachments: [att] })]);
    await renderDialog(fake, 6);
    fireEvent.click(await screen.findByRole("button", { name: /^View \/ Open/ }));
    const preview = await screen.findByTestId("image-preview");
    expect(preview.querySelector("img")!.getAttribute("src")).toBe("data:image/png;base64,iVBORw==");
    expect(fake.callsOf("run_quarn_command")).toEqual([
      { command: "get_attachment_base64", args: JSON.stringify({ url: att.content_url }) },
    ]);
    fireEvent.click(preview);
    await waitFor(() => expect(screen.queryByTestId("image-preview")).toBeNull());

    native.savePath = "/tmp/shot.PNG";
    fireEvent.click(screen.getByTestId("download-3"));
    await waitFor(() => expect(fake.callsOf("save_file_native")).toHaveLength(1));
    const saved = fake.callsOf("save_file_native")[0];
    expect(saved.path).toBe("/tmp/shot.PNG");
    expect(Array.from(saved.data as Uint8Array)).toEqual([0x89, 0x50, 0x4e, 0x47]);
  });
});
