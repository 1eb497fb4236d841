// Records as the native side replies them (members always present; optional ones are null).

export interface NameId {
  id: number;
  name: string | null;
}

export interface User {
  id: number;
  login: string | null;
  firstname: string | null;
  lastname: string | null;
  mail: string | null;
}

export interface Journal {
  id: number;
  user: NameId;
  notes: string | null;
  created_on: string;
}

export interface Attachment {
  id: number;
  filename: string;
  content_url: string;
}

export interface Issue {
  id: number;
  project: NameId | null;
  tracker: NameId | null;
  status: NameId | null;
  priority: NameId | null;
  author: NameId | null;
  assigned_to: NameId | null;
  subject: string;
  description: string | null;
  start_date: string | null;
  due_date: string | null;
  done_ratio: number | null;
  estimated_hours: number | null;
  created_on: string | null;
  updated_on: string | null;
  children: Issue[] | null;
  journals: Journal[] | null;
  attachments: Attachment[] | null;
  parent: NameId | null;
}

export interface Project {
  id: number;
  name: string;
  identifier: string;
  description: string | null;
  status: number | null;
  is_public: boolean | null;
  parent: NameId | null;
  trackers: NameId[] | null;
  issue_categories: NameId[] | null;
}

export interface TimeEntry {
  id: number;
  project: NameId;
  issue: NameId | null;
  user: NameId;
  activity: NameId;
  hours: number;
  comments: string | null;
  spent_on: string;
}

export interface IssuePage {
  issues: Issue[];
  total_count: number;
}

export interface SearchHit {
  id: number;
  title: string | null;
  project: { name: string | null };
  status?: NameId;
}

/** Weekday "0" (Sunday) to "6" mapped to hours. */
export type WorkingDays = Record<string, number>;

export interface NavEntry {
  id: number;
  subject: string;
}

export interface Settings {
  language: string;
  font_size: string;
  theme: string;
  active_account_id: number | null;
  url: string | null;
  api_key: string | null;
  default_activity_id: number | null;
  show_subtasks_in_tabrivo: boolean;
  timer_reminder_minutes: number;
  timer_rounding_minutes: number;
  last_project_id: number | null;
  last_nav_stack: unknown;
  weekly_goal: number;
  daily_goal: number;
  working_days: WorkingDays;
}

/** What `saveConfig` sends: the keys to change; a null value leaves the stored one as it is. */
export type SettingsPatch = { [K in keyof Settings]?: Settings[K] | null };

export interface AccountSummary {
  id: number;
  name: string;
  url: string;
}

export interface BoardColumn {
  id: string;
  title: string;
  status_id: number | null;
  display_order: number;
}

/** What the board sends to `save_columns`: position comes from the list order. */
export interface BoardColumnInput {
  id: string;
  title: string;
  status_id: number | null;
}

export interface FilterData {
  assigned_to: string[];
  priority: string[];
  category: string[];
}

export interface SavedFilter {
  id: number;
  name: string;
  filter_data: unknown;
}

/** Priority id in decimal → "#rrggbb". */
export type PriorityColors = Record<string, string>;
