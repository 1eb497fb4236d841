import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { ArrowDownAZ, ArrowUpAZ, FolderKanban, Plus } from "lucide-react";
import { useRedmine, type NameId, type Project } from "../data/useRedmine";
import { useTranslation } from "../i18n";
import {
  Button,
  Card,
  SearchInput,
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
  toast,
} from "../kit";
import { NewProjectDialog } from "./NewProjectDialog";
import { ProjectCard } from "./ProjectCard";
import {
  SORT_OPTIONS,
  hasRequiredFields,
  newProjectDefaults,
  projectData,
  visibleProjects,
  type ExplorerProject,
  type NewProjectForm,
  type SortDirection,
  type SortKey,
} from "./projectsLogic";

export interface ProjectsExplorerProps {
  onSelectProject: (project: Project) => void;
}

export function ProjectsExplorer({ onSelectProject }: ProjectsExplorerProps) {
  const { t } = useTranslation();
  const { isRedmineReady, loading, getProjects, getTrackers, createProject } = useRedmine();
  const [projects, setProjects] = useState<ExplorerProject[]>([]);
  const [trackers, setTrackers] = useState<NameId[]>([]);
  const [search, setSearch] = useState("");
  const [sortKey, setSortKey] = useState<SortKey>("name");
  const [direction, setDirection] = useState<SortDirection>("asc");
  const [dialogOpen, setDialogOpen] = useState(false);
  const [form, setForm] = useState<NewProjectForm>(newProjectDefaults);

  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const load = useCallback(async () => {
    if (!isRedmineReady) return;
    try {
      const [loadedProjects, loadedTrackers] = await Promise.all([getProjects(), getTrackers()]);
      if (!mounted.current) return;
      setProjects(loadedProjects ?? []);
      setTrackers(loadedTrackers ?? []);
    } catch (error) {
      console.error("Error loading projects:", error);
    }
  }, [isRedmineReady, getProjects, getTrackers]);

  useEffect(() => {
    // The lists are set when the replies arrive, not while the effect runs.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    void load();
  }, [load]);

  const shown = useMemo(
    () => visibleProjects(projects, search, sortKey, direction),
    [projects, search, sortKey, direction],
  );

  const create = async () => {
    if (!hasRequiredFields(form)) {
      toast.error(t("projects.required_fields"));
      return;
    }
    try {
      await createProject(projectData(form));
    } catch (error) {
      const message = error instanceof Error ? error.message : String(error);
      toast.error(`${t("common.error")}: ${message}`);
      return;
    }
    toast.success(t("projects.project_created"));
    if (!mounted.current) return;
    setDialogOpen(false);
    setForm(newProjectDefaults);
    void load();
  };

  const DirectionIcon = direction === "asc" ? ArrowUpAZ : ArrowDownAZ;

  return (
    <div className="flex h-full min-h-0 flex-col gap-4 px-4 py-4 md:px-6" data-testid="projects-explorer">
      <Card className="flex flex-col gap-4 border-border p-4 lg:flex-row lg:items-center lg:justify-between">
        <div className="flex items-center gap-3">
          <div className="flex size-10 shrink-0 items-center justify-center rounded-lg bg-primary/10 text-primary">
            <FolderKanban className="size-5" />
          </div>
          <div className="min-w-0">
            <h2 className="truncate text-lg font-bold">{t("projects.explorer")}</h2>
            <p className="truncate text-[11px] font-medium tracking-wide text-muted-foreground uppercase">
              {t("projects.subtitle")}
            </p>
          </div>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <div className="flex items-center gap-1">
            <Select value={sortKey} onValueChange={(value) => setSortKey(value as SortKey)}>
              <SelectTrigger className="h-9 w-40" aria-label={t("a11y.sort_by")} data-testid="sort-key">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                {SORT_OPTIONS.map((option) => (
                  <SelectItem key={option.key} value={option.key}>
                    {t(option.labelKey)}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
            <Button
              variant="outline"
              size="icon"
              onClick={() => setDirection((d) => (d === "asc" ? "desc" : "asc"))}
              data-testid="sort-direction"
              data-direction={direction}
              aria-label={t(direction === "asc" ? "a11y.sort_ascending" : "a11y.sort_descending")}
            >
              <DirectionIcon />
            </Button>
          </div>
          <SearchInput
            value={search}
            onValueChange={setSearch}
            placeholder={t("common.search")}
            wrapperClassName="min-w-48 flex-1 lg:w-64 lg:flex-none"
            data-testid="projects-search"
          />
          <Button onClick={() => setDialogOpen(true)} data-testid="new-project">
            <Plus />
            <span className="hidden md:inline">{t("projects.new_project")}</span>
          </Button>
        </div>
      </Card>

      <div className="min-h-0 flex-1 overflow-y-auto pb-2">
        <div className="grid grid-cols-1 gap-4 sm:grid-cols-2 lg:grid-cols-3 xl:grid-cols-4">
          {shown.map((project) => (
            <ProjectCard key={project.id} project={project} onSelect={onSelectProject} />
          ))}
        </div>
      </div>

      <NewProjectDialog
        open={dialogOpen}
        onOpenChange={setDialogOpen}
        form={form}
        onFormChange={setForm}
        projects={projects}
        trackers={trackers}
        loading={loading}
        onCreate={() => void create()}
      />
    </div>
  );
}
