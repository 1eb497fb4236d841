// What the time-log dialog loads when it opens (activities, projects, the first issues) and the
// issue list its search and project filter show.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import type { Issue, NameId, Project, SearchHit } from "../data/types";
import type { UseRedmine } from "../data/useRedmine";
import { toast } from "../kit";

/** An issue as the dialog lists it: a board issue, or a hit of the search. */
export type IssueOption = Pick<Issue, "id"> & {
  subject?: string;
  title?: string | null;
  project?: { name?: string | null } | null;
};

export const optionLabel = (o: IssueOption) => `#${o.id} - ${o.subject ?? o.title ?? ""}`;
export const optionProject = (o: IssueOption) => o.project?.name || "N/A";

const SEARCH_DELAY_MS = 300;
const FIRST_ISSUES = 50;
const ALL = "all";

interface Loaded {
  activities: NameId[];
  projects: Project[];
  initial: IssueOption[];
}

type Redmine = Pick<
  UseRedmine,
  "getActivities" | "getProjects" | "getIssues" | "searchIssuesGlobal" | "isRedmineReady"
>;

/**
 * Loads the dialog's lists each time it opens (and on `retry`), then calls `onLoaded` so the form
 * can be reset. `loadFailed` is set when the activities or projects could not be read.
 */
export function useIssueOptions(
  redmine: Redmine,
  open: boolean,
  fixedTask: IssueOption | undefined,
  /** Changes when the dialog is opened for another issue or entry. */
  subjectKey: string,
  onLoaded: (loaded: Loaded) => void,
) {
  const { getActivities, getProjects, getIssues, searchIssuesGlobal, isRedmineReady } = redmine;
  const [busy, setBusy] = useState(false);
  const [loadFailed, setLoadFailed] = useState(false);
  const [attempt, setAttempt] = useState(0);
  const [activities, setActivities] = useState<NameId[]>([]);
  const [projects, setProjects] = useState<Project[]>([]);
  const [initial, setInitial] = useState<IssueOption[]>([]);
  const [options, setOptions] = useState<IssueOption[]>([]);
  const [search, setSearch] = useState("");
  const [projectFilter, setProjectFilter] = useState(ALL);
  const [searching, setSearching] = useState(false);
  // Read through refs: a caller that redraws with an equal task must not reset a form being filled in.
  const latestLoaded = useRef(onLoaded);
  const latestTask = useRef(fixedTask);
  useLayoutEffect(() => {
    latestLoaded.current = onLoaded;
    latestTask.current = fixedTask;
  });
  const hasTask = fixedTask !== undefined;

  useEffect(() => {
    if (!open || !isRedmineReady) return;
    let current = true;
    const task = latestTask.current;
    void (async () => {
      setBusy(true);
      setLoadFailed(false);
      try {
        const [activityList, projectList] = await Promise.all([getActivities(), getProjects()]);
        let first: IssueOption[] = task ? [task] : [];
        if (!task) {
          try {
            first = (await getIssues(null, null, null, FIRST_ISSUES, 0))?.issues ?? [];
          } catch {
            toast.error("Failed to load initial tasks.");
          }
        }
        if (!current) return;
        const loaded = { activities: activityList ?? [], projects: projectList ?? [], initial: first };
        setActivities(loaded.activities);
        setProjects(loaded.projects);
        setInitial(first);
        setOptions(first);
        setSearch("");
        setProjectFilter(ALL);
        latestLoaded.current(loaded);
      } catch (error) {
        console.error("Error loading the time-log lists:", error);
        if (current) setLoadFailed(true);
      } finally {
        if (current) setBusy(false);
      }
    })();
    return () => {
      current = false;
    };
  }, [open, isRedmineReady, subjectKey, attempt, getActivities, getProjects, getIssues]);

  // Each search or filter change waits 300 ms; a later change cancels it, and a reply that
  // comes back after a newer request started is dropped.
  const sequence = useRef(0);
  useEffect(() => {
    if (!open || hasTask) return;
    const ticket = ++sequence.current;
    const handle = setTimeout(() => {
      const show = (list: IssueOption[]) => {
        if (ticket === sequence.current) setOptions(list);
      };
      if (search.length < 2 && projectFilter === ALL) {
        show(initial);
        return;
      }
      setSearching(true);
      const request =
        search.length >= 2
          ? searchIssuesGlobal(search, projectFilter === ALL ? null : projectFilter).then(
              (hits: SearchHit[] | null) => (hits ?? []) as IssueOption[],
            )
          : getIssues(projectFilter, null, null, FIRST_ISSUES, 0).then((page) => page?.issues ?? []);
      request
        .then(show)
        .catch(() => {
          toast.error("Failed to search for tasks.");
          show([]);
        })
        .finally(() => {
          if (ticket === sequence.current) setSearching(false);
        });
    }, SEARCH_DELAY_MS);
    return () => clearTimeout(handle);
  }, [open, hasTask, search, projectFilter, initial, searchIssuesGlobal, getIssues]);

  const retry = useCallback(() => setAttempt((n) => n + 1), []);

  return {
    busy,
    setBusy,
    loadFailed,
    retry,
    activities,
    projects,
    options,
    search,
    setSearch,
    projectFilter,
    setProjectFilter,
    searching,
  };
}
