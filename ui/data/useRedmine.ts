/**
 * The data hook: every read and write of Redmine and local-store data goes through it.
 *
 * Exports:
 * - `useRedmine()`: state `config`, `isInitialLoading`, `isRedmineReady`, `loading`, and the operations
 *   `getProjects`, `getProjectDetails`, `getUsers`, `getPriorities`, `getTrackers`, `getStatuses`,
 *   `getActivities`, `getIssues`, `getIssueDetails`, `createIssue`, `updateIssueStatus`, `updateIssue`,
 *   `addIssueNote`, `deleteIssue`, `createProject`, `logTime`, `updateTimeEntry`, `getTimeEntries`,
 *   `searchIssuesGlobal`, `getColumns`, `saveColumns`, `getPriorityColors`, `savePriorityColor`,
 *   `getAccounts`, `addAccount`, `deleteAccount`, `getSavedFilters`, `saveFilter`, `deleteFilter`,
 *   `getWithCache`, `saveConfig`, `testConnection`
 * - `UseRedmine`: the hook's return type
 * - `normalizeArgs(command, args)`, `READ_COMMANDS`, `COMMAND_SUFFIX`
 * - `earlyRead(command, args)`: a read for the start-up to send ahead (`StartupProvider`'s `ahead`)
 * - `mapCommandError(failure, t?)`, `failureText(failure)`, `NOT_CONFIGURED` (from ./errors)
 * - the record types (from ./types)
 *
 * Each component that calls the hook has its own copy of the state. What the copies share is the
 * start-up (./startup): inside a `StartupProvider` the settings are read and the native client set up
 * once for the page, and every copy starts from that outcome.
 */
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "../i18n";
import { invoke } from "../host";
import { mapCommandError, NOT_CONFIGURED } from "./errors";
import { useStartup, type EarlyRead } from "./startup";
import type {
  AccountSummary,
  BoardColumn,
  BoardColumnInput,
  Issue,
  IssuePage,
  NameId,
  PriorityColors,
  Project,
  SavedFilter,
  SearchHit,
  Settings,
  SettingsPatch,
  TimeEntry,
  User,
} from "./types";

export * from "./types";
export { mapCommandError, failureText, NOT_CONFIGURED } from "./errors";
export { Startup, StartupProvider, type EarlyRead } from "./startup";

export const COMMAND_SUFFIX = "_velk";

/** Commands whose calls leave `loading` alone. */
export const READ_COMMANDS: ReadonlySet<string> = new Set([
  "get_projects",
  "get_issues",
  "get_time_entries",
  "get_statuses",
  "get_priorities",
  "get_users",
  "get_project_details",
  "get_columns",
  "get_priority_colors",
  "get_saved_filters",
  "search_issues",
  "get_trackers",
  "get_current_user",
  "get_config",
]);

export type CommandArgs = Record<string, unknown>;
type Id = string | number;

const INTEGER_KEYS = ["issueId", "accountId", "priorityId", "timeEntryId"] as const;

// JavaScript's own text conversion is the rule here, whatever kind the caller handed in.
const toText = (value: unknown): string => String(value);
// Deliberately parseInt without a radix: "3.9" gives 3, "12abc" 12, "abc" NaN (sent as null).
const toInt = (value: unknown): number => parseInt(toText(value));

/** The copy of `args` that is sent for `command` (its name without the suffix). */
export function normalizeArgs(command: string, args: CommandArgs = {}): CommandArgs {
  const out: CommandArgs = { ...args };
  if (command.includes("get_issues") || command.includes("get_project_details")) {
    if (out.projectId) out.projectId = toText(out.projectId);
    if (out.statusId) out.statusId = toText(out.statusId);
    if (out.parentId && out.parentId !== "none") out.parentId = toText(out.parentId);
  }
  for (const key of INTEGER_KEYS) {
    if (out[key]) out[key] = toInt(out[key]);
  }
  if (out.id && typeof out.id !== "string") out.id = toInt(out.id);
  for (const key of ["limit", "offset"] as const) {
    if (out[key] !== undefined && out[key] !== null) out[key] = toInt(out[key]);
  }
  if (command === "get_time_entries" && !out.userId) out.userId = "me";
  return out;
}

function commandError(failure: unknown): Error {
  return new Error(mapCommandError(failure), { cause: failure });
}

/** The key an early read waits under: the command and its arguments as they are sent, in any order. */
function readKey(command: string, args: CommandArgs): string {
  const sent = Object.entries(normalizeArgs(command, args)).sort(([a], [b]) => (a < b ? -1 : 1));
  return `${command} ${JSON.stringify(Object.fromEntries(sent))}`;
}

/** A read the start-up sends as soon as the client is set up; the copy that asks for it gets its reply. */
export function earlyRead(command: string, args: CommandArgs): EarlyRead {
  return {
    key: readKey(command, args),
    send: () => invoke(command + COMMAND_SUFFIX, normalizeArgs(command, args)),
  };
}

export function useRedmine() {
  const { i18n } = useTranslation();
  const language = i18n.language;
  const startup = useStartup();
  // A copy made after the start-up has ended starts ready at once, with no settings read of its own.
  const [config, setConfig] = useState<Settings | null>(() => startup.snapshot().config);
  const [isInitialLoading, setIsInitialLoading] = useState(() => startup.snapshot().isInitialLoading);
  const [isRedmineReady, setIsRedmineReady] = useState(() => startup.snapshot().isRedmineReady);
  const [loading, setLoading] = useState(false);

  useEffect(() => {
    if (!isInitialLoading) return;
    let mounted = true;
    void startup.begin().then(() => {
      if (!mounted) return;
      const start = startup.snapshot();
      setConfig(start.config);
      setIsRedmineReady(start.isRedmineReady);
      setIsInitialLoading(false);
    });
    return () => {
      mounted = false;
    };
  }, [startup, isInitialLoading]);

  const callCommand = useCallback(
    async <T = unknown>(command: string, args: CommandArgs = {}): Promise<T> => {
      if (!isRedmineReady && command !== "get_config") throw new Error(NOT_CONFIGURED);
      const marksLoading = !READ_COMMANDS.has(command);
      if (marksLoading) setLoading(true);
      const early = marksLoading ? null : startup.takeEarly(() => readKey(command, args));
      try {
        if (early) return (await early) as T;
        return await invoke<T>(command + COMMAND_SUFFIX, normalizeArgs(command, args));
      } catch (failure) {
        throw commandError(failure);
      } finally {
        if (marksLoading) setLoading(false);
      }
    },
    // The language is listed so mapped messages and dependent effects follow a language switch.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [isRedmineReady, language, startup],
  );

  const getProjects = useCallback(() => callCommand<Project[]>("get_projects"), [callCommand]);
  const getProjectDetails = useCallback(
    (projectId: Id) => callCommand<Project>("get_project_details", { projectId }),
    [callCommand],
  );
  const getUsers = useCallback(() => callCommand<User[]>("get_users"), [callCommand]);
  const getPriorities = useCallback(() => callCommand<NameId[]>("get_priorities"), [callCommand]);
  const getTrackers = useCallback(() => callCommand<NameId[]>("get_trackers"), [callCommand]);
  const getStatuses = useCallback(() => callCommand<NameId[]>("get_statuses"), [callCommand]);
  const getActivities = useCallback(() => callCommand<NameId[]>("get_activities"), [callCommand]);
  const getIssues = useCallback(
    (
      projectId: Id | null | undefined,
      statusId: Id | null = null,
      parentId: Id | null = null,
      limit: number | null = 100,
      offset: number | null = 0,
    ) => callCommand<IssuePage>("get_issues", { projectId, statusId, parentId, limit, offset }),
    [callCommand],
  );
  const getIssueDetails = useCallback(
    (issueId: Id) => callCommand<Issue>("get_issue_details", { issueId }),
    [callCommand],
  );
  const createIssue = useCallback(
    (issueData: Record<string, unknown>) => callCommand<Issue>("create_issue", { issueData }),
    [callCommand],
  );
  const updateIssueStatus = useCallback(
    (issueId: Id, statusId: Id) =>
      callCommand<null>("update_issue", { issueId, issueData: { status_id: toInt(statusId) } }),
    [callCommand],
  );
  const updateIssue = useCallback(
    (issueId: Id, issueData: Record<string, unknown>) =>
      callCommand<null>("update_issue", { issueId, issueData }),
    [callCommand],
  );
  const addIssueNote = useCallback(
    (issueId: Id, notes: string) => callCommand<null>("update_issue", { issueId, issueData: { notes } }),
    [callCommand],
  );
  const deleteIssue = useCallback(
    (issueId: Id) => callCommand<null>("delete_issue", { issueId }),
    [callCommand],
  );
  const createProject = useCallback(
    (projectData: Record<string, unknown>) => callCommand<Project>("create_project", { projectData }),
    [callCommand],
  );
  const logTime = useCallback(
    (issueId: Id, hours: Id, activityId: Id, comments: string, spentOn: string) =>
      callCommand<TimeEntry>("log_time", {
        timeEntry: {
          issue_id: toInt(issueId),
          hours: parseFloat(toText(hours)),
          activity_id: toInt(activityId),
          comments,
          spent_on: spentOn,
        },
      }),
    [callCommand],
  );
  const updateTimeEntry = useCallback(
    (timeEntryId: Id, timeEntry: Record<string, unknown>) =>
      callCommand<null>("update_time_entry", { timeEntryId, timeEntry }),
    [callCommand],
  );
  const getTimeEntries = useCallback(
    (from: string, to: string) => callCommand<TimeEntry[]>("get_time_entries", { from, to }),
    [callCommand],
  );
  const searchIssuesGlobal = useCallback(
    (query: string, projectId: string | null = null) =>
      callCommand<SearchHit[]>("search_issues", { query, projectId }),
    [callCommand],
  );
  const getColumns = useCallback(() => callCommand<BoardColumn[]>("get_columns"), [callCommand]);
  const saveColumns = useCallback(
    (columns: BoardColumnInput[]) => callCommand<null>("save_columns", { columns }),
    [callCommand],
  );
  const getPriorityColors = useCallback(
    () => callCommand<PriorityColors>("get_priority_colors"),
    [callCommand],
  );
  const savePriorityColor = useCallback(
    (priorityId: Id, colorHex: string) => callCommand<null>("save_priority_color", { priorityId, colorHex }),
    [callCommand],
  );
  const getAccounts = useCallback(() => callCommand<AccountSummary[]>("get_accounts"), [callCommand]);
  const addAccount = useCallback(
    (name: string, url: string, apiKey: string) => callCommand<number>("add_account", { name, url, apiKey }),
    [callCommand],
  );
  const deleteAccount = useCallback((id: Id) => callCommand<null>("delete_account", { id }), [callCommand]);
  const accountId = config?.active_account_id ?? null;
  const getSavedFilters = useCallback(
    () => callCommand<SavedFilter[]>("get_saved_filters", { accountId }),
    [callCommand, accountId],
  );
  const saveFilter = useCallback(
    (name: string, filterData: unknown) =>
      callCommand<number>("save_filter", { accountId, name, filterData }),
    [callCommand, accountId],
  );
  const deleteFilter = useCallback((id: Id) => callCommand<null>("delete_filter", { id }), [callCommand]);

  const getWithCache = useCallback(
    async <T = unknown>(
      command: string,
      args: CommandArgs = {},
      callback: (reply: T) => void,
      onFailure?: (error: unknown) => void,
    ): Promise<void> => {
      if (!isRedmineReady) return;
      let reply: T;
      try {
        reply = await callCommand<T>(command, args);
      } catch (error) {
        console.error("Load failed:", error);
        onFailure?.(error);
        return;
      }
      if (reply) callback(reply);
    },
    [callCommand, isRedmineReady],
  );

  const saveConfig = useCallback(
    async (data: SettingsPatch): Promise<void> => {
      await invoke("save_config_velk", { data });
      // A null or absent value leaves the stored setting as it was, so it must not blank this copy's either.
      const saved = Object.fromEntries(
        Object.entries(data).filter(([, value]) => value !== null && value !== undefined),
      );
      startup.noteSaved(saved);
      setConfig((previous) => (previous ? { ...previous, ...saved } : previous));
    },
    [startup],
  );

  const testConnection = useCallback(
    async (url: string, apiKey: string): Promise<User> => {
      try {
        await invoke("setup_redmine", { url, apiKey });
        const user = await invoke<User>("get_current_user_velk", {});
        setIsRedmineReady(true);
        return user;
      } catch (failure) {
        throw commandError(failure);
      }
    },
    // Recreated with the client and the language, like the other operations.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [isRedmineReady, language],
  );

  return {
    config,
    isInitialLoading,
    isRedmineReady,
    loading,
    getProjects,
    getProjectDetails,
    getUsers,
    getPriorities,
    getTrackers,
    getStatuses,
    getActivities,
    getIssues,
    getIssueDetails,
    createIssue,
    updateIssueStatus,
    updateIssue,
    addIssueNote,
    deleteIssue,
    createProject,
    logTime,
    updateTimeEntry,
    getTimeEntries,
    searchIssuesGlobal,
    getColumns,
    saveColumns,
    getPriorityColors,
    savePriorityColor,
    getAccounts,
    addAccount,
    deleteAccount,
    getSavedFilters,
    saveFilter,
    deleteFilter,
    getWithCache,
    saveConfig,
    testConnection,
  };
}

export type UseRedmine = ReturnType<typeof useRedmine>;
