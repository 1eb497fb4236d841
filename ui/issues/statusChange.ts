// The issue dialog's status change. It has the same signature and behaviour as the
// board's shared status change, so either can serve the dialog.
import type { Issue } from "../data/types";

export interface StatusApi {
  updateIssueStatus: (issueId: number, statusId: number) => Promise<unknown>;
  getIssueDetails: (issueId: number) => Promise<Pick<Issue, "status"> | null | undefined>;
}

/**
 * Redmine answers a status change its workflow does not allow with success and keeps the old status,
 * so the issue is read back: a status other than the one sent is a refusal. When the read-back itself
 * fails, the change stands as sent.
 */
export async function sendStatusChange(api: StatusApi, issueId: number, statusId: number): Promise<void> {
  await api.updateIssueStatus(issueId, statusId);
  let held: Pick<Issue, "status"> | null | undefined;
  try {
    held = await api.getIssueDetails(issueId);
  } catch {
    return;
  }
  const kept = held?.status?.id;
  if (kept !== undefined && kept !== null && Number(kept) !== Number(statusId)) {
    throw new Error("the status change was not accepted");
  }
}
