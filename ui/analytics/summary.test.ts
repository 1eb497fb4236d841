import { describe, expect, it } from "vitest";
import type { TimeEntry } from "../data/useRedmine";
import { oneDecimal } from "../time/format";
import {
  CHART_COLORS,
  activityColor,
  monthRange,
  projectColor,
  selectedRange,
  sharePercent,
  shiftMonth,
  summarize,
  type DateRange,
} from "./summary";

const NAMES = { withoutProject: "Sin proyecto", withoutActivity: "Gestión" };
const DECEMBER = monthRange(new Date(2026, 11, 16));

let nextId = 1;
function entry(spentOn: string, hours: unknown, project?: [number, string] | null, activity?: string) {
  return {
    id: nextId++,
    project: project === null ? null : { id: project?.[0] ?? 1, name: project?.[1] ?? "Demo" },
    issue: null,
    user: { id: 5, name: "Ana" },
    activity: activity ? { id: 9, name: activity } : null,
    hours,
    comments: null,
    spent_on: spentOn,
  } as unknown as TimeEntry;
}

const day = (y: number, m: number, d: number) => new Date(y, m - 1, d);
const oneDay: DateRange = selectedRange({ from: day(2026, 12, 9), to: day(2026, 12, 9) })!;

describe("key figures", () => {
  it.each([
    {
      name: "an empty month",
      entries: [],
      range: DECEMBER,
      rate: "12",
      expected: { total: "0.0", avg: "0.0", projects: 0, revenue: 0, days: 31, peak: ["01/12", 0] },
    },
    {
      name: "one entry of 3 hours in a 31-day month",
      entries: [entry("2026-12-20", 3)],
      range: DECEMBER,
      rate: "0",
      expected: { total: "3.0", avg: "0.1", projects: 1, revenue: 0, days: 31, peak: ["20/12", 3] },
    },
    {
      name: "a one-day custom range",
      entries: [entry("2026-12-09", 2.5), entry("2026-12-09", "1.25")],
      range: oneDay,
      rate: "10",
      expected: { total: "3.8", avg: "3.8", projects: 1, revenue: 37.5, days: 1, peak: ["09/12", 3.75] },
    },
    {
      name: "two equal peaks: the earlier wins",
      entries: [entry("2026-12-18", 4), entry("2026-12-03", 4), entry("2026-12-10", 1)],
      range: DECEMBER,
      rate: "12.5",
      expected: { total: "9.0", avg: "0.3", projects: 1, revenue: 112.5, days: 31, peak: ["03/12", 4] },
    },
    {
      name: "rate 12.5 and 8 hours; unreadable hours count as 0",
      entries: [entry("2026-12-01", 8), entry("2026-12-02", "x"), entry("2026-12-02", null)],
      range: DECEMBER,
      rate: "12.5",
      expected: { total: "8.0", avg: "0.3", projects: 1, revenue: 100, days: 31, peak: ["01/12", 8] },
    },
    {
      name: "an emptied rate",
      entries: [entry("2026-12-01", 8)],
      range: DECEMBER,
      rate: "",
      expected: { total: "8.0", avg: "0.3", projects: 1, revenue: 0, days: 31, peak: ["01/12", 8] },
    },
  ])("$name", ({ entries, range, rate, expected }) => {
    const s = summarize(entries, range, rate, NAMES);
    expect(oneDecimal(s.totalHours)).toBe(expected.total);
    expect(oneDecimal(s.avgDaily)).toBe(expected.avg);
    expect(s.projectCount).toBe(expected.projects);
    expect(s.estimatedRevenue).toBe(expected.revenue);
    expect(s.dayCount).toBe(expected.days);
    expect(s.dailyData).toHaveLength(expected.days);
    expect([s.peakDay?.date, s.peakDay?.hours]).toEqual(expected.peak);
  });

  it("gives every day of the range a bar, in date order, entries outside it drawing none", () => {
    const s = summarize(
      [entry("2026-12-31", 1), entry("2026-12-01", 2), entry("2026-12-01", 0.5), entry("2027-01-01", 7)],
      DECEMBER,
      "0",
      NAMES,
    );
    expect(s.dailyData[0]).toEqual({ date: "01/12", shortLabel: "01", hours: 2.5 });
    expect(s.dailyData[30]).toEqual({ date: "31/12", shortLabel: "31", hours: 1 });
    expect(s.dailyData.slice(1, 30).every((d) => d.hours === 0)).toBe(true);
    // The total is of the reply, as the table's footer shows it.
    expect(s.totalHours).toBe(10.5);
  });
});

describe("project and activity splits", () => {
  it.each([
    {
      name: "two projects of the same name form one slice but count twice",
      entries: [entry("2026-12-01", 1, [1, "Web"]), entry("2026-12-02", 2, [7, "Web"])],
      projects: [["Web", 3]],
      count: 2,
    },
    {
      name: "largest first, equal sums in order of first appearance",
      entries: [
        entry("2026-12-01", 1, [3, "C"]),
        entry("2026-12-01", 2, [2, "B"]),
        entry("2026-12-01", 1, [1, "A"]),
        entry("2026-12-02", 1, [3, "C"]),
      ],
      projects: [
        ["C", 2],
        ["B", 2],
        ["A", 1],
      ],
      count: 3,
    },
    {
      name: "entries without a project share one name and one count",
      entries: [entry("2026-12-01", 1, null), entry("2026-12-01", 1, null), entry("2026-12-03", 1)],
      projects: [
        ["Sin proyecto", 2],
        ["Demo", 1],
      ],
      count: 2,
    },
  ])("$name", ({ entries, projects, count }) => {
    const s = summarize(entries, DECEMBER, "0", NAMES);
    expect(s.projectData.map((p) => [p.name, p.hours])).toEqual(projects);
    expect(s.projectCount).toBe(count);
  });

  it("names entries without an activity with the fallback", () => {
    const s = summarize(
      [entry("2026-12-01", 1, undefined, "Design"), entry("2026-12-01", 3), entry("2026-12-02", 1.5)],
      DECEMBER,
      "0",
      NAMES,
    );
    expect(s.activityData).toEqual([
      { name: "Gestión", hours: 4.5 },
      { name: "Design", hours: 1 },
    ]);
  });

  it("shares divide by 1 when there is no total", () => {
    expect(sharePercent(0, 0)).toBe(0);
    expect(sharePercent(1, 4)).toBe(25);
  });
});

describe("colours", () => {
  it.each([
    [0, "#3b82f6", "#ef4444"],
    [1, "#10b981", "#8b5cf6"],
    [4, "#8b5cf6", "#f97316"],
    [5, "#ec4899", "#3b82f6"],
    [7, "#f97316", "#f59e0b"],
    [8, "#3b82f6", "#ef4444"],
    [16, "#3b82f6", "#ef4444"],
  ])("element %i: project %s, activity %s", (index, project, activity) => {
    expect(projectColor(index)).toBe(project);
    expect(activityColor(index)).toBe(activity);
  });

  it("holds the eight colours in order", () => {
    expect(CHART_COLORS).toHaveLength(8);
  });
});

describe("ranges", () => {
  const span = (r: DateRange) => [r.from.getTime(), r.to.getTime()];
  const whole = (y: number, m: number) => ({
    from: new Date(y, m - 1, 1, 0, 0, 0, 0),
    to: new Date(y, m, 0, 23, 59, 59, 999),
  });

  it.each([
    ["previous month after a custom range from 10 March to 20 April", -1, whole(2026, 2)],
    ["next month after the same custom range", 1, whole(2026, 4)],
  ])("%s", (_name, months, expected) => {
    const custom = selectedRange({ from: day(2026, 3, 10), to: day(2026, 4, 20) })!;
    expect(span(shiftMonth(custom, months))).toEqual(span(expected));
  });

  it.each([
    ["into January", day(2026, 12, 1), 1, whole(2027, 1)],
    ["back over the year", day(2026, 1, 31), -1, whole(2025, 12)],
    ["a leap February", day(2028, 3, 31), -1, whole(2028, 2)],
  ])("moves whole months %s", (_name, start, months, expected) => {
    expect(span(shiftMonth(monthRange(start), months))).toEqual(span(expected));
  });

  it("ignores a selection with an open end and spans whole days otherwise", () => {
    expect(selectedRange(undefined)).toBeNull();
    expect(selectedRange({ from: day(2026, 3, 10) })).toBeNull();
    expect(selectedRange({ to: day(2026, 3, 10) })).toBeNull();
    expect(span(selectedRange({ from: day(2026, 3, 10), to: day(2026, 3, 10) })!)).toEqual([
      new Date(2026, 2, 10, 0, 0, 0, 0).getTime(),
      new Date(2026, 2, 10, 23, 59, 59, 999).getTime(),
    ]);
  });

  it("counts every day once across a change of daylight saving time", () => {
    const s = summarize([entry("2026-03-29", 2)], monthRange(day(2026, 3, 1)), "0", NAMES);
    expect(s.dayCount).toBe(31);
    expect(new Set(s.dailyData.map((d) => d.date)).size).toBe(31);
  });
});
