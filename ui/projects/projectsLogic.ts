// The explorer's pure parts: the visible list, the new-project form and what it sends.
import type { Project } from "../data/useRedmine";

/** Redmine may send the two dates; the native record drops them today, so both stay optional. */
export type ExplorerProject = Project & { created_on?: string | null; updated_on?: string | null };

export type SortKey = "name" | "created_on" | "updated_on" | "identifier";
export type SortDirection = "asc" | "desc";

export const SORT_OPTIONS: readonly { key: SortKey; labelKey: string }[] = [
  { key: "name", labelKey: "projects.name" },
  { key: "created_on", labelKey: "projects.created_date" },
  { key: "updated_on", labelKey: "projects.last_activity" },
  { key: "identifier", labelKey: "projects.identifier" },
];

export interface NewProjectForm {
  name: string;
  identifier: string;
  description: string;
  /** The parent's id as decimal text, or "none". */
  parent_id: string;
  tracker_ids: number[];
  enabled_module_names: string[];
  inherit_members: boolean;
  is_public: boolean;
}

export const newProjectDefaults: Readonly<NewProjectForm> = Object.freeze({
  name: "",
  identifier: "",
  description: "",
  parent_id: "none",
  tracker_ids: [],
  enabled_module_names: ["issue_tracking", "time_tracking", "boards", "calendar", "gantt"],
  inherit_members: false,
  is_public: true,
});

export const projectModules: readonly { id: string; labelKey: string }[] = [
  "issue_tracking",
  "time_tracking",
  "news",
  "documents",
  "files",
  "wiki",
  "repository",
  "boards",
  "calendar",
  "gantt",
].map((id) => ({ id, labelKey: `modules.${id}` }));

function compareText(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

function timeOf(value: string | null | undefined): number | null {
  if (!value) return null;
  const ms = Date.parse(value);
  return Number.isNaN(ms) ? null : ms;
}

/**
 * The projects matching `search` (name or identifier, case-insensitive, untrimmed), sorted by `key`.
 * Ties keep the loaded order; projects without a usable date come after dated ones in both directions.
 */
export function visibleProjects<P extends ExplorerProject>(
  projects: readonly P[],
  search: string,
  key: SortKey,
  direction: SortDirection,
): P[] {
  const needle = search.toLowerCase();
  const kept = projects.filter(
    (p) =>
      (p.name ?? "").toLowerCase().includes(needle) || (p.identifier ?? "").toLowerCase().includes(needle),
  );
  const sign = direction === "asc" ? 1 : -1;
  if (key === "name" || key === "identifier") {
    return kept.sort(
      (a, b) => sign * compareText((a[key] ?? "").toLowerCase(), (b[key] ?? "").toLowerCase()),
    );
  }
  return kept.sort((a, b) => {
    const ta = timeOf(a[key]);
    const tb = timeOf(b[key]);
    if (ta === null || tb === null) return ta === tb ? 0 : ta === null ? 1 : -1;
    return sign * (ta - tb);
  });
}

/** The identifier the name suggests: lower-cased, each run of whitespace turned into one "-". */
export function identifierFromName(name: string): string {
  return name.toLowerCase().replace(/\s+/g, "-");
}

/** Appends `value` when absent, removes it otherwise; the rest keep their order. */
export function toggleIn<T>(list: readonly T[], value: T): T[] {
  return list.includes(value) ? list.filter((v) => v !== value) : [...list, value];
}

/** The form's fields as Redmine names them; no `parent_id` when no parent was chosen. */
export function projectData(form: NewProjectForm): Record<string, unknown> {
  const { parent_id, ...rest } = form;
  const data: Record<string, unknown> = {
    ...rest,
    tracker_ids: [...rest.tracker_ids],
    enabled_module_names: [...rest.enabled_module_names],
  };
  if (parent_id !== "none") data.parent_id = parent_id;
  return data;
}

/** True when the form may be sent: both name and identifier are non-empty. */
export function hasRequiredFields(form: NewProjectForm): boolean {
  return form.name !== "" && form.identifier !== "";
}

/** A date of a card in the web view's default locale, day, month and year; null when absent. */
export function shortDate(value: string | null | undefined): string | null {
  const ms = timeOf(value);
  return ms === null ? null : new Date(ms).toLocaleDateString();
}
