// The views, dialogs and timers that the shell hosts but that are built separately. Each keeps the
// props the shell hands to the real component. The views and dialogs load their code the first
// time they are drawn: the window's first script holds the board and little else.
import { lazyPart } from "../kit";

export interface TimerTask {
  id: number;
  subject: string;
}

export { useTimers } from "../time/useTimers";

export { TimerManager } from "../time/TimerManager";

export const WeekView = lazyPart(
  () => import("../time/WeekView").then((module) => module.WeekView),
  <div className="h-full" data-testid="week-view-loading" />,
);

export const ProjectsExplorer = lazyPart(
  () => import("../projects/ProjectsExplorer").then((module) => module.ProjectsExplorer),
  <div className="h-full" data-testid="projects-view-loading" />,
);

export const SettingsDialog = lazyPart(() =>
  import("../settings/SettingsDialog").then((module) => module.SettingsDialog),
);

export const CreateIssueDialog = lazyPart(() =>
  import("../issues/CreateIssueDialog").then((module) => module.CreateIssueDialog),
);

export { IssueDetailDialog } from "../board/seams";
