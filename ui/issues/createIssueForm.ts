// The create-issue form as the selects hold it (identifiers as decimal texts) and
// the Redmine fields sent for it.
import { format } from "date-fns";
import type { NameId } from "../data/useRedmine";

/** Hours from "h:mm" or a decimal number of hours; NaN when neither reads. */
export function parseEstimatedHours(value: unknown): number {
  if (typeof value !== "string" || value === "") return NaN;
  const parts = value.split(":");
  if (parts.length === 2) {
    // parseInt reads exactly a leading integer (white space, optional sign, digits).
    const hours = parseInt(parts[0], 10);
    const minutes = parseInt(parts[1], 10);
    if (Number.isNaN(hours) || Number.isNaN(minutes) || minutes < 0 || minutes >= 60) return NaN;
    return hours + minutes / 60;
  }
  // parseFloat reads a leading decimal number (or "Infinity") and stops at the first misfit.
  return parseFloat(value);
}

export const NONE = "none";

export interface CreateIssueForm {
  project_id: string;
  subject: string;
  description: string;
  status_id: string;
  priority_id: string;
  tracker_id: string;
  assigned_to_id: string;
  category_id: string;
  estimated_hours: string;
  start_date: Date | undefined;
  due_date: Date | undefined;
  parent_issue_id: string;
}

export interface ParentRef {
  id: number;
  subject: string;
}

export function initialForm(
  projectId: number | undefined,
  parent: ParentRef | null,
  now: Date,
): CreateIssueForm {
  return {
    project_id: projectId === undefined ? "" : String(projectId),
    subject: "",
    description: "",
    status_id: "",
    priority_id: "",
    tracker_id: "",
    assigned_to_id: NONE,
    category_id: NONE,
    estimated_hours: "",
    start_date: now,
    due_date: undefined,
    parent_issue_id: parent ? String(parent.id) : "",
  };
}

/** The default priority: the first flagged `is_default`, else the first; "" when there is none. */
export function defaultPriorityId(priorities: readonly (NameId & { is_default?: boolean })[]): string {
  const chosen = priorities.find((p) => p.is_default === true) ?? priorities[0];
  return chosen ? String(chosen.id) : "";
}

/** The tracker to keep after a project's trackers arrive. */
export function trackerAfterLoad(current: string, trackers: readonly NameId[]): string {
  if (trackers.length === 0 || trackers.some((tr) => String(tr.id) === current)) return current;
  return String(trackers[0].id);
}

export type FormCheck = { ok: true; data: Record<string, unknown> } | { ok: false; errorKey: string };

const day = (date: Date | undefined) => (date ? format(date, "yyyy-MM-dd") : null);

/** The `issueData` to send, or the catalogue key of the reason it cannot be sent. */
export function buildIssueData(form: CreateIssueForm): FormCheck {
  if (form.subject === "" || form.project_id === "") return { ok: false, errorKey: "errors.required_fields" };
  let hours: number | undefined;
  if (form.estimated_hours !== "") {
    hours = parseEstimatedHours(form.estimated_hours);
    if (Number.isNaN(hours) || hours < 0) return { ok: false, errorKey: "errors.invalid_hours_format" };
  }
  const data: Record<string, unknown> = {
    project_id: form.project_id,
    subject: form.subject,
    description: form.description,
    status_id: form.status_id,
    priority_id: form.priority_id,
    tracker_id: form.tracker_id,
    start_date: day(form.start_date),
    due_date: day(form.due_date),
  };
  if (form.assigned_to_id !== NONE) data.assigned_to_id = form.assigned_to_id;
  if (form.category_id !== NONE) data.category_id = form.category_id;
  if (hours !== undefined && hours !== 0) data.estimated_hours = hours;
  if (form.parent_issue_id !== "") data.parent_issue_id = form.parent_issue_id;
  return { ok: true, data };
}
