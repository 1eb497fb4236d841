// Stand-ins for the views, dialogs and timers that the shell hosts but that are built separately.
// Each keeps the props the shell hands to the real component, so replacing one is a change of
// import in AppShell.tsx and nothing else.

export interface TimerTask {
  id: number;
  subject: string;
}

export { useTimers } from "../time/useTimers";

export { WeekView } from "../time/WeekView";

export { ProjectsExplorer } from "../projects/ProjectsExplorer";

export { TimerManager } from "../time/TimerManager";
