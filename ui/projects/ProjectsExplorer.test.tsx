import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { NameId, Project } from "../data/useRedmine";
import { i18n } from "../i18n";
import { Toaster, toast } from "../kit";
import { configuredFake, installDomShims, project, type FakeNative } from "../shell/testing/fakeNative";

const native = vi.hoisted(() => ({ current: null as FakeNative | null }));
vi.mock("../host", () => ({
  invoke: (cmd: string, args?: Record<string, unknown>) => native.current!.invoke(cmd, args),
}));

const { ProjectsExplorer } = await import("./ProjectsExplorer");

const TRACKERS: NameId[] = [
  { id: 1, name: "Bug" },
  { id: 2, name: "Feature" },
  { id: 3, name: "Support" },
  { id: 4, name: "Task" },
  { id: 5, name: "Epic" },
];

/** The shell's fake plus the two commands only the explorer uses. */
function explorerFake(): FakeNative {
  const fake = configuredFake();
  fake.projects = [
    { ...project(1, "Demo"), description: "The demo project", trackers: TRACKERS },
    { ...project(2, "Website"), trackers: TRACKERS.slice(0, 3) },
    project(3, "Website API", { id: 2, name: "Website" }),
  ];
  fake.projects[2].identifier = "website-api";
  fake.extraCommands = {
    get_trackers_velk: () => structuredClone(TRACKERS),
    create_project_velk: (args) => {
      const data = args.projectData as Record<string, unknown>;
      const created: Project = {
        ...project(fake.projects.length + 1, String(data.name)),
        identifier: String(data.identifier),
      };
      fake.projects.push(created);
      return created;
    },
  };
  return fake;
}

const t = (key: string) => i18n.t(key);

async function renderExplorer(fake = explorerFake()) {
  native.current = fake;
  const onSelectProject = vi.fn();
  const user = userEvent.setup();
  render(
    <>
      <Toaster />
      <ProjectsExplorer onSelectProject={onSelectProject} />
    </>,
  );
  await waitFor(() => expect(screen.getAllByTestId("project-card")).toHaveLength(fake.projects.length));
  return { fake, user, onSelectProject };
}

const cardNames = () => screen.getAllByTestId("project-name").map((n) => n.textContent);
const dialog = () => screen.getByTestId("new-project-dialog");
const nameInput = () => screen.getByLabelText(t("projects.name"));
const identifierInput = () => screen.getByLabelText(t("projects.url_identifier"));
const rowOf = (label: string) => within(dialog()).getByText(label).parentElement!;
const boxOf = (label: string) => within(rowOf(label)).getByRole("checkbox");

beforeEach(async () => {
  installDomShims();
  // Sonner keeps its toasts across renders; each test starts without any.
  toast.dismiss();
  await i18n.changeLanguage("es");
});

afterEach(() => cleanup());

describe("the grid", () => {
  it("shows each card's identifier, trackers, description and subproject mark", async () => {
    await renderExplorer();
    const [demo, website, api] = screen.getAllByTestId("project-card");
    expect(within(demo).getByTestId("project-identifier")).toHaveTextContent("demo");
    expect(within(demo).getByTestId("project-trackers").textContent).toBe("BugFeatureSupport+2");
    expect(within(website).getByTestId("project-trackers").textContent).toBe("BugFeatureSupport");
    expect(within(demo).getByText("The demo project")).toBeInTheDocument();
    expect(within(website).getByText(t("detail.no_description"))).toBeInTheDocument();
    expect(within(api).getByTestId("subproject-mark")).toBeInTheDocument();
    expect(within(website).queryByTestId("subproject-mark")).toBeNull();
  });

  it("hands the project to the shell once, from its button or anywhere on the card", async () => {
    const { user, onSelectProject } = await renderExplorer();
    const [demo, website] = screen.getAllByTestId("project-card");
    await user.click(within(website).getByRole("button", { name: t("projects.open_tabrivo") }));
    expect(onSelectProject).toHaveBeenCalledTimes(1);
    expect(onSelectProject).toHaveBeenLastCalledWith(expect.objectContaining({ id: 2, name: "Website" }));
    await user.click(within(demo).getByText("The demo project"));
    expect(onSelectProject).toHaveBeenCalledTimes(2);
    expect(onSelectProject).toHaveBeenLastCalledWith(expect.objectContaining({ id: 1 }));
  });

  it("filters by the search text and reverses with the direction button", async () => {
    const { user } = await renderExplorer();
    await user.type(screen.getByPlaceholderText(t("common.search")), "API");
    expect(cardNames()).toEqual(["Website API"]);
    await user.clear(screen.getByPlaceholderText(t("common.search")));
    expect(cardNames()).toEqual(["Demo", "Website", "Website API"]);
    await user.click(screen.getByTestId("sort-direction"));
    expect(cardNames()).toEqual(["Website API", "Website", "Demo"]);
    await user.click(screen.getByTestId("sort-key"));
    await user.click(await screen.findByRole("option", { name: t("projects.identifier") }));
    expect(cardNames()).toEqual(["Website API", "Website", "Demo"]);
    await user.click(screen.getByTestId("sort-direction"));
    expect(cardNames()).toEqual(["Demo", "Website", "Website API"]);
  });

  it("stays empty and quiet when the lists fail to load", async () => {
    const fake = explorerFake();
    fake.failures.get_trackers_velk = "ERR_SERVER";
    native.current = fake;
    const spy = vi.spyOn(console, "error").mockImplementation(() => {});
    render(<ProjectsExplorer onSelectProject={vi.fn()} />);
    await waitFor(() => expect(spy).toHaveBeenCalled());
    expect(screen.queryAllByTestId("project-card")).toHaveLength(0);
    spy.mockRestore();
  });
});

describe("the new-project dialog", () => {
  it("derives the identifier from every change of the name, replacing an edit", async () => {
    const { user } = await renderExplorer();
    await user.click(screen.getByTestId("new-project"));
    await user.type(nameInput(), "My  Project");
    expect(identifierInput()).toHaveValue("my-project");
    await user.clear(identifierInput());
    await user.type(identifierInput(), "custom");
    await user.type(nameInput(), "s");
    expect(identifierInput()).toHaveValue("my-projects");
  });

  it("refuses an empty name or identifier without sending anything", async () => {
    const { fake, user } = await renderExplorer();
    await user.click(screen.getByTestId("new-project"));
    await user.click(screen.getByTestId("create-project"));
    expect(await screen.findByText(t("projects.required_fields"))).toBeInTheDocument();
    await user.type(nameInput(), "Name");
    await user.clear(identifierInput());
    await user.click(screen.getByTestId("create-project"));
    expect(fake.callsOf("create_project_velk")).toHaveLength(0);
    expect(dialog()).toBeInTheDocument();
  });

  it("sends the form, shows the new project and reopens with an empty form", async () => {
    const { fake, user, onSelectProject } = await renderExplorer();
    await user.click(screen.getByTestId("new-project"));
    await user.type(nameInput(), "  ");
    await user.click(screen.getByTestId("create-project"));
    // A name of spaces passes the check (its identifier is "-"); the server has the last word.
    expect(fake.callsOf("create_project_velk")[0].projectData).toMatchObject({ name: "  ", identifier: "-" });

    await waitFor(() => expect(screen.queryByTestId("new-project-dialog")).toBeNull());
    await user.click(screen.getByTestId("new-project"));
    await user.type(nameInput(), "Mobile App");
    await user.click(rowOf("Support"));
    await user.click(boxOf("Bug"));
    await user.click(rowOf("Wiki"));
    await user.click(boxOf("Gantt"));
    await user.type(screen.getByLabelText(t("common.description")), "Phones");
    await user.click(screen.getByTestId("new-project-parent"));
    await user.click(await screen.findByRole("option", { name: "Website" }));
    await user.click(screen.getByTestId("create-project"));

    await waitFor(() => expect(cardNames()).toContain("Mobile App"));
    expect(fake.callsOf("create_project_velk")[1].projectData).toStrictEqual({
      name: "Mobile App",
      identifier: "mobile-app",
      description: "Phones",
      parent_id: "2",
      tracker_ids: [3, 1],
      enabled_module_names: ["issue_tracking", "time_tracking", "boards", "calendar", "wiki"],
      inherit_members: false,
      is_public: true,
    });
    expect(await screen.findAllByText(t("projects.project_created"))).toHaveLength(2);
    expect(screen.queryByTestId("new-project-dialog")).toBeNull();
    expect(onSelectProject).not.toHaveBeenCalled();

    await user.click(screen.getByTestId("new-project"));
    expect(nameInput()).toHaveValue("");
    expect(identifierInput()).toHaveValue("");
    const ticked = within(dialog())
      .getAllByRole("checkbox")
      .filter((box) => box.getAttribute("data-state") === "checked")
      .map((box) => box.nextSibling?.textContent);
    expect(ticked).toEqual(
      ["issue_tracking", "time_tracking", "boards", "calendar", "gantt"].map((m) => t(`modules.${m}`)),
    );
  });

  it("keeps the form when cancelled and when the server refuses it", async () => {
    const { fake, user } = await renderExplorer();
    fake.failures.create_project_velk = "ERR_VALIDATION";
    await user.click(screen.getByTestId("new-project"));
    await user.type(nameInput(), "Taken");
    await user.click(screen.getByRole("button", { name: t("common.cancel") }));
    expect(screen.queryByTestId("new-project-dialog")).toBeNull();
    await user.click(screen.getByTestId("new-project"));
    expect(nameInput()).toHaveValue("Taken");
    await user.click(screen.getByTestId("create-project"));
    expect(await screen.findByText(`${t("common.error")}: ${t("errors.validation")}`)).toBeInTheDocument();
    expect(nameInput()).toHaveValue("Taken");
    expect(identifierInput()).toHaveValue("taken");
    expect(fake.callsOf("create_project_velk")).toHaveLength(1);
  });
});
