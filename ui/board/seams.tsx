// Dialogs the board and its cards mount that are built separately. Each keeps the props the
// real component takes, so replacing one is a change of import here and nothing else.

export { IssueDetailDialog } from "../issues/IssueDetailDialog";

export { ConfirmDialog, type ConfirmDialogProps } from "../issues/ConfirmDialog";

export { LogTimeDialog, type LogTimeDialogProps } from "../time/LogTimeDialog";
