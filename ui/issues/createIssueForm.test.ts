import { describe, expect, it } from "vitest";
import {
  buildIssueData,
  defaultPriorityId,
  initialForm,
  parseEstimatedHours,
  trackerAfterLoad,
  type CreateIssueForm,
} from "./createIssueForm";

describe("parseEstimatedHours", () => {
  it.each([
    ["1:30", 1.5],
    ["0:45", 0.75],
    ["2:5", 2 + 5 / 60],
    ["2:05", 2 + 5 / 60],
    [" 1: 15", 1.25],
    ["1:30:00", 1],
    ["2", 2],
    ["1.25", 1.25],
    ["1,5", 1],
    ["2h", 2],
    ["-1", -1],
    ["0", 0],
    ["0:00", 0],
    ["1e1", 10],
    ["Infinity", Infinity],
  ])("%j gives %d", (input, hours) => {
    expect(parseEstimatedHours(input)).toBeCloseTo(hours, 10);
  });

  it.each(["1:60", ":30", "1:x", "1:-5", "abc", "   ", "", "x:30"])("%j gives not-a-number", (input) => {
    expect(parseEstimatedHours(input)).toBeNaN();
  });

  it.each([null, undefined, 5, {}])("a non-text %j gives not-a-number", (input) => {
    expect(parseEstimatedHours(input)).toBeNaN();
  });
});

describe("buildIssueData", () => {
  const base = (patch: Partial<CreateIssueForm> = {}): CreateIssueForm => ({
    ...initialForm(3, null, new Date(2026, 0, 31, 23, 59)),
    subject: "Fix it",
    status_id: "1",
    priority_id: "2",
    tracker_id: "4",
    ...patch,
  });

  it("sends the fields as texts, today's local date and no optional members by default", () => {
    expect(buildIssueData(base())).toEqual({
      ok: true,
      data: {
        project_id: "3",
        subject: "Fix it",
        description: "",
        status_id: "1",
        priority_id: "2",
        tracker_id: "4",
        start_date: "2026-01-31",
        due_date: null,
      },
    });
  });

  it("adds the assignee, category, estimate and parent only when given", () => {
    const check = buildIssueData(
      base({
        assigned_to_id: "5",
        category_id: "6",
        estimated_hours: "1:30",
        parent_issue_id: "42",
        start_date: undefined,
        due_date: new Date(2026, 1, 2),
      }),
    );
    expect(check).toMatchObject({
      ok: true,
      data: {
        assigned_to_id: "5",
        category_id: "6",
        estimated_hours: 1.5,
        parent_issue_id: "42",
        start_date: null,
        due_date: "2026-02-02",
      },
    });
  });

  it.each([
    ["0", undefined],
    ["0:00", undefined],
    ["1:30:00", 1],
    ["2.5", 2.5],
  ])("an estimate of %j sends %s", (typed, sent) => {
    const check = buildIssueData(base({ estimated_hours: typed }));
    expect(check.ok && check.data.estimated_hours).toBe(sent ?? undefined);
  });

  it.each([
    [{ subject: "" }, "errors.required_fields"],
    [{ project_id: "" }, "errors.required_fields"],
    [{ estimated_hours: "1:75" }, "errors.invalid_hours_format"],
    [{ estimated_hours: "-1" }, "errors.invalid_hours_format"],
    [{ estimated_hours: "abc" }, "errors.invalid_hours_format"],
  ])("refuses %j with %s", (patch, errorKey) => {
    expect(buildIssueData(base(patch))).toEqual({ ok: false, errorKey });
  });

  it("sends a subject of spaces as typed and an empty tracker as empty text", () => {
    const check = buildIssueData(base({ subject: "   ", tracker_id: "" }));
    expect(check).toMatchObject({ ok: true, data: { subject: "   ", tracker_id: "" } });
  });
});

describe("choice defaults", () => {
  it("takes the flagged default priority, else the first", () => {
    expect(
      defaultPriorityId([
        { id: 1, name: "Low" },
        { id: 2, name: "Normal", is_default: true },
      ]),
    ).toBe("2");
    expect(defaultPriorityId([{ id: 1, name: "Low" }])).toBe("1");
    expect(defaultPriorityId([])).toBe("");
  });

  it("keeps a tracker the project has, else takes its first", () => {
    const trackers = [
      { id: 4, name: "Bug" },
      { id: 5, name: "Feature" },
    ];
    expect(trackerAfterLoad("5", trackers)).toBe("5");
    expect(trackerAfterLoad("9", trackers)).toBe("4");
    expect(trackerAfterLoad("", [])).toBe("");
  });
});
