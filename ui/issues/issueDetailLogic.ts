// What the issue dialog computes from the records it shows.
import { format, type Locale } from "date-fns";
import type { Issue, IssuePage, PriorityColors } from "../data/useRedmine";
import { colourBadge, DEFAULT_BADGE, storedColour, type BadgeStyle } from "../kit/priority-colour";

export type AttachmentKind = "image" | "document" | "file";

/** The text after the last "." of a file name; the whole name when it holds none. */
export function fileExtension(filename: string): string {
  const dot = filename.lastIndexOf(".");
  return dot === -1 ? filename : filename.slice(dot + 1);
}

export function attachmentKind(filename: string): AttachmentKind {
  const ext = fileExtension(filename).toLowerCase();
  if (["jpg", "jpeg", "png", "gif"].includes(ext)) return "image";
  if (["pdf", "doc", "docx"].includes(ext)) return "document";
  return "file";
}

/** The priority badge's colours: the stored colour for that priority, else the default blue. */
export function priorityBadgeStyle(colors: PriorityColors, priorityId: number | undefined): BadgeStyle {
  const stored = storedColour(colors, priorityId);
  return stored ? colourBadge(stored) : DEFAULT_BADGE;
}

/** Hours with two decimals and "h"; a missing value reads "0h". */
export function formatHours(hours: number | null | undefined): string {
  return hours === null || hours === undefined ? "0h" : `${hours.toFixed(2)}h`;
}

/** A note's moment in local time, as "dd MMM, HH:mm" in the interface's locale. */
export function formatNoteDate(createdOn: string, locale: Locale): string {
  const date = new Date(createdOn);
  return Number.isNaN(date.getTime()) ? createdOn : format(date, "dd MMM, HH:mm", { locale });
}

/** The children with the status the subtask page holds for each (the details may list none). */
export function withChildStatuses(children: Issue[], page: IssuePage): Issue[] {
  const byId = new Map(page.issues.map((issue) => [issue.id, issue]));
  return children.map((child) => {
    const status = byId.get(child.id)?.status;
    return status ? { ...child, status } : child;
  });
}

/** The issue with a new status id for itself, or for one of its children. */
export function withStatus(issue: Issue, targetId: number, statusId: number): Issue {
  const patch = (record: Issue): Issue => ({
    ...record,
    status: { ...(record.status ?? { name: null }), id: statusId },
  });
  if (issue.id === targetId) return patch(issue);
  return { ...issue, children: issue.children?.map((c) => (c.id === targetId ? patch(c) : c)) ?? null };
}

export interface AttachmentData {
  mime: string;
  base64: string;
}

/** Reads the JSON text that "get_attachment_base64" replies; throws when it reports no file. */
export function readAttachmentReply(reply: unknown): AttachmentData {
  const parsed = JSON.parse(String(reply)) as { success?: boolean; data?: AttachmentData; error?: string };
  if (parsed.success !== true || !parsed.data) throw new Error(parsed.error ?? "no attachment data");
  return parsed.data;
}

export function base64ToBytes(base64: string): Uint8Array {
  const binary = atob(base64);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** One decimal of kilobytes, "1.5 KB"; nothing when the size is unknown. */
export function formatFileSize(bytes: number | undefined): string | null {
  return typeof bytes === "number" ? `${(bytes / 1024).toFixed(1)} KB` : null;
}
