import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { m } from "framer-motion";
import { Loader2, Plus, RefreshCw, Settings as SettingsIcon } from "lucide-react";
import { AnalyticsView } from "../analytics";
import { BoardView } from "../board/BoardView";
import { columnCounters, firstPageArgs, levelValue } from "../board/boardLogic";
import {
  Startup,
  StartupProvider,
  earlyRead,
  failureText,
  useRedmine,
  type BoardColumn,
  type EarlyRead,
  type Project,
  type SearchHit,
  type Settings,
  type SettingsPatch,
} from "../data/useRedmine";
import { changeLanguage, useTranslation } from "../i18n";
import { Button, OnceOpened, Toaster, applyFontSize, applyTheme, toast } from "../kit";
import { GlobalSearch } from "./GlobalSearch";
import { MainTabs, type TabId } from "./MainTabs";
import { parseNavStack, type NavEntry } from "./navStack";
import {
  HIDDEN_PROJECTS_KEY,
  PROJECT_ORDER_KEY,
  moveInProjectOrder,
  readHiddenProjects,
  readProjectOrder,
  sortByProjectOrder,
  toggleHiddenProject,
  writeStoredList,
} from "./projectPicker";
import { ProjectPicker } from "./ProjectPicker";
import { useViewSettings } from "./viewSettings";
import {
  CreateIssueDialog,
  IssueDetailDialog,
  ProjectsExplorer,
  SettingsDialog,
  TimerManager,
  WeekView,
  useTimers,
  type TimerTask,
} from "./seams";

const SEARCH_DELAY_MS = 500;
const REMEMBER_DELAY_MS = 1000;

interface CreateDialogState {
  open: boolean;
  parent: TimerTask | null;
  lockProject: boolean;
}

const CREATE_CLOSED: CreateDialogState = { open: false, parent: null, lockProject: false };

/** Applies the stored language, text size and theme; the shell does this once per start. */
function applyStartSettings(config: Settings, currentLanguage: string): void {
  if (config.language && config.language !== currentLanguage) void changeLanguage(config.language);
  applyFontSize(config.font_size);
  applyTheme(config.theme);
}

/**
 * The board's first issue page, then its columns and their counters, then its option lists and the
 * picker's projects, asked for as soon as the client is set up: Redmine then answers while the shell
 * draws itself, the board takes the replies when it asks, and its first page of cards is drawn with
 * the counters and the lists in one go, without waiting behind a frame of empty columns.
 */
function boardStartReads(settings: Settings): EarlyRead[] {
  const stored = settings.last_project_id;
  if (stored === null || stored === undefined) return [];
  const project = String(stored);
  const level = levelValue(
    Boolean(settings.show_subtasks_in_tabrivo),
    parseNavStack(settings.last_nav_stack) ?? [],
  );
  // In the order the board itself asks, after the counters, so they stay next in Redmine's queue.
  const lists = [
    earlyRead("get_statuses", {}),
    earlyRead("get_priorities", {}),
    earlyRead("get_users", {}),
    earlyRead("get_priority_colors", {}),
    earlyRead("get_saved_filters", { accountId: settings.active_account_id ?? null }),
    earlyRead("get_project_details", { projectId: project }),
    earlyRead("get_projects", {}),
  ];
  const countersThenLists = (columns: unknown) => [
    ...columnCounters(Array.isArray(columns) ? (columns as BoardColumn[]) : [], project, level).map(
      ({ args }) => earlyRead("get_issues", args),
    ),
    ...lists,
  ];
  return [
    earlyRead("get_issues", firstPageArgs(project, level)),
    { ...earlyRead("get_columns", {}), then: countersThenLists },
  ];
}

/**
 * The shell's start-up, begun at once: the settings read goes out while React draws the page's first
 * frame, instead of after it.
 */
export function beginShellStartup(): Startup {
  const startup = new Startup(boardStartReads);
  void startup.begin();
  return startup;
}

/**
 * The root: every data-hook copy below shares one settings read and one client set-up, those of
 * `startup` when given (see `beginShellStartup`).
 */
export function AppShell({ startup }: { startup?: Startup }) {
  return (
    <StartupProvider ahead={boardStartReads} startup={startup}>
      <ShellScreen />
    </StartupProvider>
  );
}

function ShellScreen() {
  const { t, i18n } = useTranslation();
  const { config, isInitialLoading, isRedmineReady, saveConfig, getProjects, searchIssuesGlobal } =
    useRedmine();
  const viewConfig = useViewSettings(config);
  const timer = useTimers();

  const [activeTab, setActiveTab] = useState<TabId>("tabrivo");
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [createDialog, setCreateDialog] = useState<CreateDialogState>(CREATE_CLOSED);
  const [projects, setProjects] = useState<Project[]>([]);
  const [projectsListed, setProjectsListed] = useState(false);
  const [projectsError, setProjectsError] = useState<string | null>(null);
  const [selectedProject, setSelectedProject] = useState<Project | null>(null);
  const [refreshKey, setRefreshKey] = useState(0);
  const [navStack, setNavStack] = useState<NavEntry[]>([]);
  const [searchText, setSearchText] = useState("");
  const [searchHits, setSearchHits] = useState<SearchHit[]>([]);
  const [searching, setSearching] = useState(false);
  const [detailIssueId, setDetailIssueId] = useState<number | null>(null);
  const [hiddenProjectIds, setHiddenProjectIds] = useState<number[]>(readHiddenProjects);
  const [projectOrder, setProjectOrder] = useState<string[]>(readProjectOrder);

  const firstSettingsPending = useRef(true);
  const heldProjects = useRef<Project[]>([]);
  const searchTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => writeStoredList(HIDDEN_PROJECTS_KEY, hiddenProjectIds), [hiddenProjectIds]);
  useEffect(() => writeStoredList(PROJECT_ORDER_KEY, projectOrder), [projectOrder]);

  // Settings are applied once; later edits take effect through their own paths (the dialog's
  // theme button and language switch) or at the next start.
  useEffect(() => {
    if (!config || !firstSettingsPending.current) return;
    const restored = parseNavStack(config.last_nav_stack);
    // The stored stack is taken over once, when the settings first arrive. An empty one is the stack
    // the shell starts with: setting it again would only draw the shell and the board once more.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    if (restored && restored.length > 0) setNavStack(restored);
    applyStartSettings(config, i18n.language);
    firstSettingsPending.current = false;
  }, [config, i18n]);

  // The project remembered at start; read when the first list arrives, so that remembering a new
  // one (the save below) does not fetch the list again.
  const [startProjectId, setStartProjectId] = useState<number | null | undefined>(undefined);
  if (startProjectId === undefined && config) setStartProjectId(config.last_project_id ?? null);

  // The refresh key of the sync the user asked for, until a failure of its reload has been told.
  const syncKey = useRef<number | null>(null);
  const reportLoadFailure = useCallback((message: string, key: number) => {
    if (syncKey.current !== key) return;
    syncKey.current = null;
    toast.error(message);
  }, []);

  const loadProjects = useCallback(() => {
    getProjects()
      .then((list: Project[] | null) => {
        if (!list) return;
        setProjectsError(null);
        setProjectsListed(true);
        const held = heldProjects.current;
        if (JSON.stringify(held) === JSON.stringify(list)) return;
        heldProjects.current = list;
        setProjects(list);
        if (held.length === 0 && list.length > 0) {
          setSelectedProject(list.find((p) => p.id === startProjectId) ?? list[0]);
        }
      })
      .catch((error: unknown) => {
        console.error("Error fetching projects:", error);
        // Shown only while no list is held: a failed refresh keeps the list the user is using.
        setProjectsError(failureText(error));
        reportLoadFailure(failureText(error), refreshKey);
      });
  }, [getProjects, startProjectId, reportLoadFailure, refreshKey]);

  // Effects run children first, so the board, mounted in the same commit, has asked for its issues
  // before this asks for the project list.
  useEffect(() => {
    if (isRedmineReady) loadProjects();
  }, [isRedmineReady, refreshKey, loadProjects]);

  useEffect(() => {
    if (firstSettingsPending.current) return;
    const handle = setTimeout(() => {
      const data: SettingsPatch = { last_nav_stack: navStack };
      if (selectedProject) data.last_project_id = selectedProject.id;
      saveConfig(data).catch(() => {});
    }, REMEMBER_DELAY_MS);
    return () => clearTimeout(handle);
  }, [selectedProject, navStack, saveConfig]);

  useEffect(
    () => () => {
      if (searchTimer.current !== null) clearTimeout(searchTimer.current);
    },
    [],
  );

  const changeSearch = useCallback(
    (text: string) => {
      setSearchText(text);
      if (searchTimer.current !== null) clearTimeout(searchTimer.current);
      searchTimer.current = null;
      if (text.trim() === "") {
        setSearchHits([]);
        setSearching(false);
        return;
      }
      setSearching(true);
      searchTimer.current = setTimeout(() => {
        searchTimer.current = null;
        searchIssuesGlobal(text, null)
          .then((hits: SearchHit[] | null) => setSearchHits(hits ?? []))
          .catch(() => {})
          .finally(() => setSearching(false));
      }, SEARCH_DELAY_MS);
    },
    [searchIssuesGlobal],
  );

  const chooseHit = (hit: SearchHit) => {
    setDetailIssueId(hit.id);
    changeSearch("");
  };

  const selectProject = useCallback((project: Project) => {
    setSelectedProject(project);
    setNavStack([]);
    setActiveTab("tabrivo");
  }, []);

  const sync = useCallback(() => {
    syncKey.current = refreshKey + 1;
    setRefreshKey(refreshKey + 1);
    toast.success(t("tabrivo.syncing"));
  }, [refreshKey, t]);

  const saveSettings = useCallback(
    async (data: SettingsPatch): Promise<boolean> => {
      try {
        // A null travels to the store, which keeps its value for it.
        await saveConfig(data);
        setRefreshKey((key) => key + 1);
        toast.success(t("common.success"));
        return true;
      } catch {
        toast.error(t("common.error"));
        return false;
      }
    },
    [saveConfig, t],
  );

  const orderedProjects = useMemo(() => sortByProjectOrder(projects, projectOrder), [projects, projectOrder]);

  const reorderProjects = (draggedId: string, targetId: string) =>
    setProjectOrder((order) => moveInProjectOrder(order, projects, draggedId, targetId));

  const toggleHidden = (projectId: number) =>
    setHiddenProjectIds((hidden) => toggleHiddenProject(hidden, projectId));

  const openCreate = (parent: TimerTask | null, lockProject: boolean) =>
    setCreateDialog({ open: true, parent, lockProject });

  if (isInitialLoading) {
    return (
      <div
        className="flex h-screen flex-col items-center justify-center gap-4 bg-background"
        data-testid="loading-screen"
      >
        <Loader2 className="size-12 animate-spin text-primary" />
        <p className="animate-pulse text-sm font-bold tracking-widest text-muted-foreground uppercase">
          {t("app.init_loading")}
        </p>
      </div>
    );
  }

  const hasServer = Boolean(config?.url);
  // Until the list has come, the board shows the remembered project rather than waiting for the list.
  const boardProjectId = selectedProject?.id ?? (projectsListed ? undefined : (startProjectId ?? undefined));

  return (
    <div className="flex h-screen flex-col bg-background text-foreground transition-colors duration-300">
      <Toaster
        position="top-right"
        richColors
        closeButton
        toastOptions={{ style: { pointerEvents: "auto" } }}
      />
      <header className="z-30 flex h-16 shrink-0 items-center gap-3 border-b border-border bg-background/80 px-3 backdrop-blur md:px-6">
        <m.div
          whileHover={{ scale: 1.05 }}
          whileTap={{ scale: 0.95 }}
          className="flex shrink-0 items-center justify-center rounded-xl bg-primary/10 p-1.5"
        >
          <img src="/icon.png" alt="Logo" className="size-7 md:size-8" />
        </m.div>
        <m.span
          initial={{ opacity: 0, x: -10 }}
          animate={{ opacity: 1, x: 0 }}
          className="hidden bg-gradient-to-r from-primary to-violet-500 bg-clip-text text-xl font-black tracking-tight text-transparent md:block"
        >
          Tabrivo
        </m.span>
        {config && (
          <ProjectPicker
            selected={selectedProject}
            ordered={orderedProjects}
            hiddenIds={hiddenProjectIds}
            onSelect={selectProject}
            onToggleHide={toggleHidden}
            onReorder={reorderProjects}
            error={projects.length === 0 ? projectsError : null}
            onRetry={loadProjects}
          />
        )}
        <div className="hidden min-w-0 flex-1 justify-center md:flex">
          <GlobalSearch
            text={searchText}
            hits={searchHits}
            searching={searching}
            onTextChange={changeSearch}
            onChoose={chooseHit}
          />
        </div>
        <div className="ml-auto flex shrink-0 items-center gap-2 md:ml-0">
          <Button
            variant="outline"
            size="icon"
            onClick={sync}
            disabled={!config}
            aria-label={t("tabrivo.syncing")}
            data-testid="sync-button"
          >
            <RefreshCw />
          </Button>
          <Button
            variant="outline"
            size="icon"
            onClick={() => setSettingsOpen(true)}
            aria-label={t("settings.title")}
            data-testid="settings-button"
          >
            <SettingsIcon />
          </Button>
          <Button
            onClick={() => openCreate(null, false)}
            disabled={!config}
            aria-label={t("common.new_issue")}
            className="px-2.5 md:px-4"
            data-testid="new-issue-button"
          >
            <Plus />
            <span className="hidden md:inline">{t("common.new_issue")}</span>
          </Button>
        </div>
      </header>

      <main className="flex min-h-0 flex-1 flex-col">
        {hasServer ? (
          <MainTabs active={activeTab} onChange={setActiveTab}>
            {activeTab === "tabrivo" && (
              <BoardView
                refreshKey={refreshKey}
                projectId={boardProjectId}
                timer={timer}
                onCreateSubtask={(parent) => openCreate(parent, true)}
                onCreateTask={() => openCreate(null, true)}
                navStack={navStack}
                setNavStack={setNavStack}
                appConfig={viewConfig}
                onLoadFailed={reportLoadFailure}
              />
            )}
            {activeTab === "week" && <WeekView refreshKey={refreshKey} />}
            {activeTab === "projects" && <ProjectsExplorer onSelectProject={selectProject} />}
            {activeTab === "analytics" && <AnalyticsView refreshKey={refreshKey} />}
          </MainTabs>
        ) : (
          <div className="flex flex-1 items-center justify-center p-6" data-testid="configure-prompt">
            <div className="flex max-w-sm flex-col items-center gap-4 rounded-2xl border border-border bg-card p-8 text-center shadow-sm">
              <div className="rounded-2xl bg-primary/10 p-4 text-primary">
                <SettingsIcon className="size-10" />
              </div>
              <h2 className="text-xl font-bold">{t("app.config_required")}</h2>
              <Button onClick={() => setSettingsOpen(true)}>{t("app.configure_redmine")}</Button>
            </div>
          </div>
        )}
      </main>

      <OnceOpened open={settingsOpen}>
        <SettingsDialog
          open={settingsOpen}
          onOpenChange={setSettingsOpen}
          onSave={saveSettings}
          initialConfig={viewConfig}
        />
      </OnceOpened>
      <OnceOpened open={createDialog.open}>
        <CreateIssueDialog
          open={createDialog.open}
          onOpenChange={(open) => setCreateDialog(open ? (d) => ({ ...d, open }) : CREATE_CLOSED)}
          projectId={selectedProject?.id}
          projects={projects}
          onCreated={sync}
          parentIssue={createDialog.parent}
          lockProject={createDialog.lockProject}
        />
      </OnceOpened>
      <OnceOpened open={detailIssueId !== null}>
        <IssueDetailDialog
          issueId={detailIssueId}
          open={detailIssueId !== null}
          onOpenChange={(open) => {
            if (!open) setDetailIssueId(null);
          }}
          onStartTimer={(issue) => timer.startTimer(issue)}
          onNavigate={setDetailIssueId}
        />
      </OnceOpened>
      <TimerManager timer={timer} config={viewConfig} />
    </div>
  );
}
