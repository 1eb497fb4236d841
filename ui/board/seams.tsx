// Dialogs the board and its cards mount that are built separately. Each keeps the props the
// real component takes, so replacing one is a change of import here and nothing else.
import type { TimeEntry } from "../data/types";
import type { BoardIssue } from "./boardLogic";

export { IssueDetailDialog } from "../shell/seams";

export { ConfirmDialog, type ConfirmDialogProps } from "../issues/ConfirmDialog";

export interface LogTimeDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  date?: Date;
  task?: BoardIssue;
  onLogged?: () => void;
  timeEntryToEdit?: TimeEntry;
}

export function LogTimeDialog(_props: LogTimeDialogProps) {
  return null;
}
