import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Project } from "../data/useRedmine";
import { i18n } from "../i18n";
import { Toaster, toast } from "../kit";
import { configuredFake, installDomShims, project, type FakeNative } from "../shell/testing/fakeNative";
import type { ParentRef } from "./createIssueForm";

const native = vi.hoisted(() => ({ current: null as FakeNative | null }));
vi.mock("../host", () => ({
  invoke: (cmd: string, args?: Record<string, unknown>) => native.current!.invoke(cmd, args),
}));

const { CreateIssueDialog } = await import("./CreateIssueDialog");

const projects: Project[] = [
  { ...project(1, "Alpha"), trackers: [{ id: 4, name: "Bug" }], issue_categories: [{ id: 8, name: "UI" }] },
  { ...project(2, "Beta"), trackers: [{ id: 5, name: "Feature" }], issue_categories: [] },
];

interface Held {
  projectId: string;
  release: () => void;
}

function fakeServer() {
  const fake = configuredFake();
  const held: Held[] = [];
  fake.extraCommands = {
    get_statuses_velk: () => [
      { id: 1, name: "New" },
      { id: 2, name: "Doing" },
    ],
    get_priorities_velk: () => [
      { id: 3, name: "Low" },
      { id: 4, name: "Normal", is_default: true },
    ],
    get_users_velk: () => [{ id: 9, login: "ana", firstname: "Ana", lastname: "Ruiz", mail: null }],
    get_project_details_velk: (args) => {
      const found = projects.find((p) => String(p.id) === args.projectId)!;
      return new Promise((resolve) =>
        held.push({ projectId: String(args.projectId), release: () => resolve(found) }),
      );
    },
    create_issue_velk: () => ({ id: 100 }),
  };
  return { fake, held };
}

async function openDialog(
  options: { projectId?: number; parentIssue?: ParentRef | null; lockProject?: boolean } = {},
) {
  const { fake, held } = fakeServer();
  native.current = fake;
  const onCreated = vi.fn();
  const onOpenChange = vi.fn();
  const ui = (open: boolean) => (
    <>
      <Toaster />
      <CreateIssueDialog
        open={open}
        onOpenChange={onOpenChange}
        projectId={options.projectId}
        projects={projects}
        onCreated={onCreated}
        parentIssue={options.parentIssue ?? null}
        lockProject={options.lockProject}
      />
    </>
  );
  const view = render(ui(false));
  await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
  view.rerender(ui(true));
  const dialog = await screen.findByTestId("create-issue-dialog");
  await waitFor(() => expect(fake.callsOf("get_users_velk")).toHaveLength(1));
  return { fake, held, dialog, onCreated, onOpenChange, user: userEvent.setup() };
}

// Typing goes in one change: key-by-key typing adds nothing here and is slow.
const typeInto = (label: string, text: string) =>
  fireEvent.change(screen.getByLabelText(label), { target: { value: text } });

const releaseAll = async (held: Held[]) => {
  for (const h of held.splice(0)) h.release();
  await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
};

beforeEach(async () => {
  installDomShims();
  // Sonner keeps its toasts across renders; each test starts without any.
  toast.dismiss();
  await i18n.changeLanguage("en");
});

afterEach(() => cleanup());

describe("CreateIssueDialog", { timeout: 20_000 }, () => {
  it("creates an issue in the chosen project with the defaults and the parsed estimate", async () => {
    const { fake, held, dialog, onCreated, onOpenChange, user } = await openDialog();
    expect(within(dialog).getByRole("heading", { name: "New Issue" })).toBeInTheDocument();
    expect(held).toHaveLength(0); // no project yet: no details asked
    await waitFor(() => expect(screen.getByTestId("create-priority")).toHaveTextContent("Normal"));
    expect(screen.getByTestId("create-status")).toHaveTextContent("New");
    expect(screen.getByTestId("create-assignee")).toHaveTextContent("Unassigned");

    await user.click(screen.getByTestId("create-project"));
    await user.click(await screen.findByRole("option", { name: "Alpha" }));
    await releaseAll(held);
    await waitFor(() => expect(screen.getByTestId("create-tracker")).toHaveTextContent("Bug"));
    typeInto("Subject", "Write the docs");
    typeInto("Estimated", "1:30");
    await user.click(screen.getByTestId("create-submit"));

    await waitFor(() => expect(onCreated).toHaveBeenCalledTimes(1));
    const today = new Date();
    const pad = (n: number) => String(n).padStart(2, "0");
    expect(fake.callsOf("create_issue_velk")).toEqual([
      {
        issueData: {
          project_id: "1",
          subject: "Write the docs",
          description: "",
          status_id: "1",
          priority_id: "4",
          tracker_id: "4",
          estimated_hours: 1.5,
          start_date: `${today.getFullYear()}-${pad(today.getMonth() + 1)}-${pad(today.getDate())}`,
          due_date: null,
        },
      },
    ]);
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(await screen.findByText("Task created successfully")).toBeInTheDocument();
  });

  it("opened for a subtask, shows the parent, locks the project and sends the parent's id", async () => {
    const { fake, held, dialog, user } = await openDialog({
      projectId: 2,
      parentIssue: { id: 42, subject: "Epic" },
      lockProject: true,
    });
    await releaseAll(held);
    expect(within(dialog).getByRole("heading", { name: "New Subtask" })).toBeInTheDocument();
    expect(within(dialog).getByText("Creating subtask for: Epic")).toBeInTheDocument();
    expect(screen.getByTestId("create-parent")).toHaveTextContent("#42: Epic");
    expect(screen.getByTestId("create-project")).toBeDisabled();
    expect(screen.getByTestId("project-lock")).toBeInTheDocument();
    typeInto("Subject", "Child");
    await user.click(screen.getByRole("button", { name: "Create Subtask" }));
    await waitFor(() => expect(fake.callsOf("create_issue_velk")).toHaveLength(1));
    expect(fake.callsOf("create_issue_velk")[0].issueData).toMatchObject({
      project_id: "2",
      tracker_id: "5",
      parent_issue_id: "42",
    });
    expect(await screen.findByText("Subtask created successfully")).toBeInTheDocument();
  });

  it.each([
    ["", "1:30", "Please fill in all required fields."],
    ["Subject", "1:75", "Required fields or invalid hours format (hh:mm or decimal)."],
    ["Subject", "-1", "Required fields or invalid hours format (hh:mm or decimal)."],
  ])("with subject %j and estimate %j sends nothing and says %s", async (subject, estimate, message) => {
    const { fake, held, onOpenChange, user } = await openDialog({ projectId: 1 });
    await releaseAll(held);
    if (subject) typeInto("Subject", subject);
    typeInto("Estimated", estimate);
    await user.click(screen.getByTestId("create-submit"));
    expect(await screen.findByText(message)).toBeInTheDocument();
    expect(fake.callsOf("create_issue_velk")).toHaveLength(0);
    expect(onOpenChange).not.toHaveBeenCalled();
  });

  it("shows a refusal through the mapping and keeps the form", async () => {
    const { fake, held, onOpenChange, user } = await openDialog({ projectId: 1 });
    await releaseAll(held);
    fake.failures.create_issue_velk = 'Redmine Error: {"errors":["Subject cannot be blank"]}';
    typeInto("Subject", " ");
    await user.click(screen.getByTestId("create-submit"));
    expect(
      await screen.findByText(
        'Error: Something went wrong. Please try again. (Redmine Error: {"errors":["Subject cannot be blank"]})',
      ),
    ).toBeInTheDocument();
    expect(onOpenChange).not.toHaveBeenCalled();
    expect(screen.getByLabelText("Subject")).toHaveValue(" ");
  });

  it("fills the trackers from the project chosen last, whatever order the replies come in", async () => {
    const { held, user } = await openDialog({ projectId: 1 });
    await user.click(screen.getByTestId("create-project"));
    await user.click(await screen.findByRole("option", { name: "Beta" }));
    expect(held.map((h) => h.projectId)).toEqual(["1", "2"]);
    const [alpha, beta] = held.splice(0);
    beta.release();
    await waitFor(() => expect(screen.getByTestId("create-tracker")).toHaveTextContent("Feature"));
    alpha.release();
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(screen.getByTestId("create-tracker")).toHaveTextContent("Feature");
    await user.click(screen.getByTestId("create-tracker"));
    expect(screen.queryByRole("option", { name: "Bug" })).toBeNull();
  });
});
