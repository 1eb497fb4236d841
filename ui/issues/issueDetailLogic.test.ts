import { enUS } from "date-fns/locale/en-US";
import { es } from "date-fns/locale/es";
import { describe, expect, it } from "vitest";
import type { Issue } from "../data/useRedmine";
import { BARE_ISSUE } from "../board/boardLogic";
import {
  attachmentKind,
  base64ToBytes,
  fileExtension,
  formatHours,
  formatNoteDate,
  priorityBadgeStyle,
  readAttachmentReply,
  withChildStatuses,
  withStatus,
} from "./issueDetailLogic";

const issue = (id: number, patch: Partial<Issue> = {}): Issue => ({
  ...BARE_ISSUE,
  id,
  subject: `I${id}`,
  ...patch,
});

describe("attachments", () => {
  it.each([
    ["photo.JPG", "image", "JPG"],
    ["a.b.png", "image", "png"],
    ["anim.gif", "image", "gif"],
    ["report.pdf", "document", "pdf"],
    ["letter.DOCX", "document", "DOCX"],
    ["notes.txt", "file", "txt"],
    ["README", "file", "README"],
  ])("%s is a %s with extension %s", (name, kind, ext) => {
    expect(attachmentKind(name)).toBe(kind);
    expect(fileExtension(name)).toBe(ext);
  });

  it("reads a successful reply and refuses the others", () => {
    expect(
      readAttachmentReply(JSON.stringify({ success: true, data: { mime: "image/png", base64: "AA==" } })),
    ).toEqual({ mime: "image/png", base64: "AA==" });
    expect(() => readAttachmentReply(JSON.stringify({ success: false, data: null, error: "nope" }))).toThrow(
      "nope",
    );
    expect(() => readAttachmentReply("not json")).toThrow();
  });

  it("decodes Base64 byte for byte", () => {
    expect([...base64ToBytes("AP+AEA==")]).toEqual([0, 255, 128, 16]);
  });
});

describe("formats", () => {
  it.each([
    [2.5, "2.50h"],
    [0, "0.00h"],
    [null, "0h"],
    [undefined, "0h"],
  ])("hours %s read %s", (hours, text) => {
    expect(formatHours(hours)).toBe(text);
  });

  it("writes a note's moment in local time in the interface's language", () => {
    const local = new Date(2024, 2, 5, 15, 30);
    expect(formatNoteDate(local.toISOString(), enUS)).toBe("05 Mar, 15:30");
    expect(formatNoteDate(local.toISOString(), es)).toBe("05 mar, 15:30");
  });

  it.each([
    [
      { "3": "#ef4444" },
      3,
      {
        color: expect.stringContaining("#ef4444") as string,
        backgroundColor: "#ef444415",
        borderColor: "#ef444430",
      },
    ],
    [
      { "3": "#ef4444" },
      4,
      {
        color: expect.stringContaining("#3b82f6") as string,
        backgroundColor: "rgba(59, 130, 246, 0.1)",
        borderColor: "rgba(59, 130, 246, 0.2)",
      },
    ],
    [
      { "3": "red" },
      3,
      {
        color: expect.stringContaining("#3b82f6") as string,
        backgroundColor: "rgba(59, 130, 246, 0.1)",
        borderColor: "rgba(59, 130, 246, 0.2)",
      },
    ],
    [
      {},
      undefined,
      {
        color: expect.stringContaining("#3b82f6") as string,
        backgroundColor: "rgba(59, 130, 246, 0.1)",
        borderColor: "rgba(59, 130, 246, 0.2)",
      },
    ],
  ])("priority colours %j for %s", (colors, id, style) => {
    expect(priorityBadgeStyle(colors, id)).toEqual(style);
  });
});

describe("status patches", () => {
  it("gives each child the status of the subtask page, keeping the others", () => {
    const children = [issue(2), issue(3, { status: { id: 1, name: "New" } }), issue(4)];
    const page = { issues: [issue(2, { status: { id: 5, name: "Closed" } }), issue(4)], total_count: 2 };
    expect(withChildStatuses(children, page).map((c) => c.status)).toEqual([
      { id: 5, name: "Closed" },
      { id: 1, name: "New" },
      null,
    ]);
  });

  it("patches the issue's or a child's status id in place, keeping the other members", () => {
    const parent = issue(1, { status: { id: 1, name: "New" }, children: [issue(2)] });
    expect(withStatus(parent, 1, 3).status).toEqual({ id: 3, name: "New" });
    const patched = withStatus(parent, 2, 4);
    expect(patched.status).toEqual({ id: 1, name: "New" });
    expect(patched.children?.[0].status).toEqual({ id: 4, name: null });
  });
});
