import { useCallback, useState } from "react";
import type { NameId, PriorityColors, SavedFilter, User, UseRedmine } from "../data/useRedmine";

type OptionsApi = Pick<
  UseRedmine,
  "getStatuses" | "getPriorities" | "getUsers" | "getPriorityColors" | "getSavedFilters" | "getProjectDetails"
>;

const logFailure = (error: unknown) => console.error("Board load failed:", error);

/** The option lists of the board: statuses, priorities, users, the project's categories, colours, saved views. */
export function useBoardOptions() {
  const [statuses, setStatuses] = useState<NameId[]>([]);
  const [priorities, setPriorities] = useState<NameId[]>([]);
  const [users, setUsers] = useState<User[]>([]);
  const [categories, setCategories] = useState<NameId[]>([]);
  const [priorityColors, setPriorityColors] = useState<PriorityColors>({});
  const [savedViews, setSavedViews] = useState<SavedFilter[]>([]);

  /**
   * Asks for every list at once; a failed one stays as it was, a reply after a newer load is dropped.
   * Only failed statuses go to `onFailed`: without them no card can change status, while the other
   * lists are extras (the user list needs admin rights, so a plain member's always fails).
   */
  const load = useCallback(
    (api: OptionsApi, project: string, current: () => boolean, onFailed?: (error: unknown) => void) => {
      api.getStatuses().then(
        (r) => current() && setStatuses(r ?? []),
        (error: unknown) => {
          logFailure(error);
          if (current()) onFailed?.(error);
        },
      );
      api.getPriorities().then((r) => current() && setPriorities(r ?? []), logFailure);
      api.getUsers().then((r) => current() && setUsers(r ?? []), logFailure);
      api.getPriorityColors().then((r) => current() && setPriorityColors(r ?? {}), logFailure);
      api.getSavedFilters().then((r) => current() && setSavedViews(r ?? []), logFailure);
      api
        .getProjectDetails(project)
        .then((r) => current() && setCategories(r?.issue_categories ?? []), logFailure);
    },
    [],
  );

  const reloadSavedViews = useCallback((api: Pick<UseRedmine, "getSavedFilters">) => {
    api.getSavedFilters().then(
      (r) => setSavedViews(r ?? []),
      (e: unknown) => console.error(e),
    );
  }, []);

  return { statuses, priorities, users, categories, priorityColors, savedViews, load, reloadSavedViews };
}

export type BoardOptions = ReturnType<typeof useBoardOptions>;
