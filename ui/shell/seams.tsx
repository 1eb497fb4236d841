// Stand-ins for the views, dialogs and timers that the shell hosts but that are built separately.
// Each keeps the props the shell hands to the real component, so replacing one is a change of
// import in AppShell.tsx and nothing else.
import type { Project } from "../data/useRedmine";
import { ViewPlaceholder } from "./ViewPlaceholder";

export interface TimerTask {
  id: number;
  subject: string;
}

export interface TimersObject {
  startTimer: (task: TimerTask) => void;
}

export function useTimers(): TimersObject {
  return { startTimer: () => {} };
}

export function WeekView(_props: { refreshKey: number }) {
  return <ViewPlaceholder titleKey="week.title" />;
}

export { ProjectsExplorer } from "../projects/ProjectsExplorer";

export interface CreateIssueDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  projectId: number | undefined;
  projects: Project[];
  onCreated: () => void;
  parentIssue: TimerTask | null;
  lockProject: boolean;
}

export function CreateIssueDialog(_props: CreateIssueDialogProps) {
  return null;
}

export interface IssueDetailDialogProps {
  issueId: number | null;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onStartTimer: (task: TimerTask) => void;
  onNavigate: (issueId: number) => void;
}

export function IssueDetailDialog(_props: IssueDetailDialogProps) {
  return null;
}

export function TimerManager(_props: { timer: TimersObject; config: unknown }) {
  return null;
}
