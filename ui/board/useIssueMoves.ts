import { useCallback, type RefObject } from "react";
import { runIssueChange, sendStatusChange, type StatusApi } from "../data/issueChange";
import { useTranslation } from "../i18n";
import { toast } from "../kit";
import { applyStatus, bumpCounts, undoIssue, type BoardIssue } from "./boardLogic";
import type { BoardColumns } from "./useBoardColumns";
import type { BoardIssues } from "./useBoardIssues";

export interface StatusMove {
  issueId: number;
  statusId: number;
  /** The status the issue had before the user moved it (for the counters). */
  former: number | null | undefined;
  /** The held list to go back to, for this issue, when Redmine does not make the change. */
  before: BoardIssue[];
  /** Where the issue shows until Redmine answers. */
  place: (issues: BoardIssue[]) => BoardIssue[];
  success: string;
}

/**
 * Status changes of the board's issues, from a card's select or a drop: shown at once, sent, read back,
 * and on failure or refusal taken back for that issue alone, with the error toast.
 */
export function useIssueMoves(
  held: Pick<BoardIssues, "issuesRef" | "commit" | "changes">,
  columns: Pick<BoardColumns, "setCounts">,
  sourceRef: RefObject<{ api: StatusApi }>,
) {
  const { issuesRef, commit, changes } = held;
  const { setCounts } = columns;

  const move = useCallback(
    async ({ issueId, statusId, former, before, place, success }: StatusMove) => {
      const result = await runIssueChange(
        {
          issueId,
          apply: () => commit(place(issuesRef.current)),
          send: () => sendStatusChange(sourceRef.current.api, issueId, statusId),
          undo: () => commit(undoIssue(issuesRef.current, before, issueId)),
        },
        changes,
      );
      if (!result.ok) {
        toast.error(result.message);
        return false;
      }
      toast.success(success);
      setCounts((counts) => bumpCounts(counts, former, statusId));
      return true;
    },
    [changes, commit, issuesRef, setCounts, sourceRef],
  );

  /** A status chosen on a card or a subtask row: the issue stays where it is in the list. */
  const changeStatus = useCallback(
    (issueId: number, statusId: number, success: string) => {
      const before = issuesRef.current;
      const record =
        before.find((i) => i.id === issueId) ??
        before.flatMap((i) => i.children ?? []).find((c) => c.id === issueId);
      return move({
        issueId,
        statusId,
        former: record?.status?.id,
        before,
        place: (issues) => applyStatus(issues, issueId, statusId),
        success,
      });
    },
    [issuesRef, move],
  );

  return { move, changeStatus };
}

/**
 * The status chosen on a card: the change with the success toast; then focus goes back to that card,
 * which may now stand in another column, drawn anew, rather than falling to the page.
 */
export function useCardStatusChange(changeStatus: ReturnType<typeof useIssueMoves>["changeStatus"]) {
  const { t } = useTranslation();
  return useCallback(
    (issueId: number, statusId: number) => {
      void changeStatus(issueId, statusId, t("common.success"));
      const focusCard = () => document.querySelector<HTMLElement>(`[data-testid="card-${issueId}"]`)?.focus();
      requestAnimationFrame(() => requestAnimationFrame(focusCard));
    },
    [changeStatus, t],
  );
}
