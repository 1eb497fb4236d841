// Dialogs the board and its cards mount that are built separately. Each keeps the props the
// real component takes. The issue, time and column dialogs load their code the first time they are drawn.
import { lazyPart } from "../kit";

export const IssueDetailDialog = lazyPart(() =>
  import("../issues/IssueDetailDialog").then((module) => module.IssueDetailDialog),
);

export { ConfirmDialog, type ConfirmDialogProps } from "../issues/ConfirmDialog";

// Its row sorting brings the drag library, which nothing on the first screen needs.
export const ColumnEditorDialog = lazyPart(() =>
  import("./ColumnEditor").then((module) => module.ColumnEditorDialog),
);

export const LogTimeDialog = lazyPart(() =>
  import("../time/LogTimeDialog").then((module) => module.LogTimeDialog),
);
export type { LogTimeDialogProps } from "../time/LogTimeDialog";
