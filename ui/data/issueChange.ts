/**
 * One way to change an issue from the front-end: show the change at once, send it, then either keep it
 * (Redmine confirmed) or take it back for that issue only (Redmine failed or refused it).
 *
 * Exports:
 * - `runIssueChange(change, guard?)`: the sequence above; resolves with an `IssueChangeResult`, never rejects.
 * - `sendStatusChange(api, issueId, statusId)`: sends a status change and reads the issue back; rejects with
 *   `ChangeNotAccepted` when Redmine answered but kept another status (its workflow refused the move).
 * - `ChangeNotAccepted`: that refusal.
 * - `LocalChanges`: the guard that keeps replies of requests sent before a local change from undoing it.
 *
 * Usage (a dialog that edits an issue it shows):
 *
 *   const result = await runIssueChange({
 *     issueId: issue.id,
 *     apply: () => setShown({ ...issue, status }),        // what the user sees at once
 *     send: () => sendStatusChange(redmine, issue.id, status.id),
 *     undo: () => setShown(issue),                          // puts back this issue only
 *   });
 *   if (result.ok) toast.success(t("common.success"));
 *   else toast.error(result.message);
 *
 * `apply` and `undo` run synchronously; `undo` runs only when `send` rejects and must leave every other
 * issue as it is now (another change may have landed meanwhile). With a `LocalChanges` guard, the issue
 * counts as changing from `apply` until the reply is handled, so a poll answered meanwhile keeps the
 * local record.
 */
import { i18n } from "../i18n";
import type { Issue } from "./types";

export type IssueChangeResult = { ok: true } | { ok: false; error: unknown; message: string };

export interface IssueChange {
  issueId: number;
  apply: () => void;
  send: () => Promise<unknown>;
  undo: () => void;
}

/** Redmine answered the change but holds something else: its workflow or permissions refused it. */
export class ChangeNotAccepted extends Error {
  constructor(message: string = i18n.t("a11y_board.change_not_accepted")) {
    super(message);
    this.name = "ChangeNotAccepted";
  }
}

/** What the user reads for a failed change: the data hook already maps its failures to messages. */
function messageOf(error: unknown): string {
  return error instanceof Error && error.message ? error.message : i18n.t("common.error");
}

export async function runIssueChange(change: IssueChange, guard?: LocalChanges): Promise<IssueChangeResult> {
  guard?.begin(change.issueId);
  try {
    change.apply();
    try {
      await change.send();
      return { ok: true };
    } catch (error) {
      change.undo();
      return { ok: false, error, message: messageOf(error) };
    }
  } finally {
    guard?.end(change.issueId);
  }
}

export interface StatusApi {
  updateIssueStatus: (issueId: number, statusId: number) => Promise<unknown>;
  getIssueDetails: (issueId: number) => Promise<Pick<Issue, "status"> | null | undefined>;
}

/**
 * Redmine answers a status change its workflow does not allow with success and keeps the old status,
 * so the issue is read back: a status other than the one sent is a refusal. When the read-back itself
 * fails the change stands as sent; the next load or poll shows what Redmine holds.
 */
export async function sendStatusChange(api: StatusApi, issueId: number, statusId: number): Promise<void> {
  await api.updateIssueStatus(issueId, statusId);
  let held: Pick<Issue, "status"> | null | undefined;
  try {
    held = await api.getIssueDetails(issueId);
  } catch (error) {
    console.warn("Could not read the issue back after its status change:", error);
    return;
  }
  const kept = held?.status?.id;
  if (kept !== undefined && kept !== null && Number(kept) !== Number(statusId)) throw new ChangeNotAccepted();
}

/**
 * Tracks local changes so that replies to requests sent before a change ended cannot undo it.
 * `begin`/`end` bracket a change; `stamp()` is taken when a request goes out, and `isNewer(id, stamp)`
 * tells whether that issue changed locally since then (or is still changing).
 */
export class LocalChanges {
  private clock = 0;
  private pending = new Map<number, number>();
  private touched = new Map<number, number>();

  begin(id: number): void {
    this.pending.set(id, (this.pending.get(id) ?? 0) + 1);
  }

  end(id: number): void {
    const left = (this.pending.get(id) ?? 1) - 1;
    if (left <= 0) this.pending.delete(id);
    else this.pending.set(id, left);
    this.clock += 1;
    this.touched.set(id, this.clock);
  }

  stamp(): number {
    return this.clock;
  }

  isNewer(id: number, stamp: number): boolean {
    return this.pending.has(id) || (this.touched.get(id) ?? -1) > stamp;
  }
}
