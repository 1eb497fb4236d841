import { afterEach, describe, expect, it, vi } from "vitest";
import { format } from "date-fns";
import type { TimeEntry } from "../data/types";
import {
  buildCsv,
  csvBytes,
  dayGoal,
  entriesOfDay,
  entriesOfWeek,
  progressPercent,
  todayIndex,
  totalHours,
  weekDays,
  weekNumber,
  weekRange,
  weeklyGoal,
} from "./weekLogic";

afterEach(() => {
  vi.unstubAllEnvs();
});

const entry = (id: number, spent_on: string, hours: number, extra: Partial<TimeEntry> = {}): TimeEntry => ({
  id,
  project: { id: 1, name: "Demo" },
  issue: { id: 10 + id, name: null },
  user: { id: 1, name: "Me" },
  activity: { id: 9, name: "Development" },
  hours,
  comments: `c${id}`,
  spent_on,
  ...extra,
});

describe("the week of a reference date", () => {
  it("Sunday 20 December 2026 gives Monday 14 to Sunday 20 and asks 13 to 21", () => {
    const week = weekDays(new Date(2026, 11, 20, 23, 30));
    expect(week.map((d) => format(d, "yyyy-MM-dd"))).toEqual([
      "2026-12-14",
      "2026-12-15",
      "2026-12-16",
      "2026-12-17",
      "2026-12-18",
      "2026-12-19",
      "2026-12-20",
    ]);
    expect(week.every((d) => d.getHours() === 0 && d.getMinutes() === 0)).toBe(true);
    expect(weekRange(week)).toEqual({ from: "2026-12-13", to: "2026-12-21" });
  });

  it("leaves the boundary days out of the shown, counted and exported entries", () => {
    const week = weekDays(new Date(2026, 11, 20));
    const all = [
      entry(1, "2026-12-13", 5),
      entry(2, "2026-12-14", 1.5),
      entry(3, "2026-12-20", 2),
      entry(4, "2026-12-21", 7),
    ];
    const shown = entriesOfWeek(all, week);
    expect(shown.map((e) => e.id)).toEqual([2, 3]);
    expect(totalHours(shown)).toBe(3.5);
    expect(entriesOfDay(shown, week[6]).map((e) => e.id)).toEqual([3]);
  });

  it.each([
    ["Europe/Madrid", "2026-03-23", "2026-03-29"],
    ["Europe/Madrid", "2026-10-19", "2026-10-25"],
    ["America/Santiago", "2026-08-31", "2026-09-06"],
    ["Pacific/Auckland", "2026-03-30", "2026-04-05"],
  ])("across a clock change in %s the week still has seven distinct days", (tz, first, last) => {
    vi.stubEnv("TZ", tz);
    const [y, m, d] = last.split("-").map(Number);
    for (const hour of [0, 12, 23]) {
      const week = weekDays(new Date(y, m - 1, d, hour));
      const shown = week.map((x) => format(x, "yyyy-MM-dd"));
      expect(new Set(shown).size).toBe(7);
      expect([shown[0], shown[6]]).toEqual([first, last]);
      // The zone really changes its offset inside this week.
      expect(week[0].getTimezoneOffset()).not.toBe(new Date(y, m - 1, d + 1, 12).getTimezoneOffset());
    }
  });

  it.each([
    [new Date(2026, 11, 20), 52],
    [new Date(2026, 11, 26), 52],
    [new Date(2026, 11, 27), 1],
    [new Date(2026, 11, 28), 1],
    [new Date(2027, 0, 1), 1],
    [new Date(2027, 0, 3), 2],
  ])("week number of %s is %s", (date, n) => expect(weekNumber(date)).toBe(n));

  it("selects today's index when the week holds today, else Monday", () => {
    const week = weekDays(new Date(2026, 11, 16));
    expect(todayIndex(week, new Date(2026, 11, 19, 18))).toBe(5);
    expect(todayIndex(week, new Date(2026, 11, 21))).toBe(0);
  });
});

describe("goals", () => {
  const saturday = new Date(2026, 11, 19);
  const monday = new Date(2026, 11, 14);
  it.each([
    ["absent working days: weekday 8", undefined, monday, 8],
    ["absent working days: Saturday 0", null, saturday, 0],
    ["empty object: 0", {}, monday, 0],
    ["given value", { "6": 4 }, saturday, 4],
  ])("%s", (_name, table, day, goal) => expect(dayGoal(table, day)).toBe(goal));

  it.each([
    [undefined, 40],
    [0, 40],
    [35, 35],
  ])("weekly goal %s → %s", (goal, shown) => expect(weeklyGoal(goal)).toBe(shown));

  it("progress is capped at 100 and 0 without a goal", () => {
    expect(progressPercent(20, 40)).toBe(50);
    expect(progressPercent(50, 40)).toBe(100);
    expect(progressPercent(3, 0)).toBe(0);
  });
});

describe("CSV", () => {
  const header = ["Date", "Project", "Task / Comment", "Hours", "Activity"];

  it("writes an unquoted header and quoted fields, quotes doubled, line breaks kept, no final line end", () => {
    const text = buildCsv(header, [
      entry(1, "2026-12-14", 1.5, { comments: 'Said "hi", then\nleft' }),
      entry(2, "2026-12-15", 0.10000000149011612, {
        comments: "",
        project: null as never,
        activity: null as never,
      }),
      entry(3, "2026-12-16", 0.25, { issue: { id: 4, name: null, subject: "Subject wins" } as never }),
    ]);
    expect(text).toBe(
      [
        "Date,Project,Task / Comment,Hours,Activity",
        '"2026-12-14","Demo","Said ""hi"", then\nleft","1.5","Development"',
        '"2026-12-15","N/A","N/A","0.10000000149011612","N/A"',
        '"2026-12-16","Demo","Subject wins","0.25","Development"',
      ].join("\n"),
    );
  });

  it("bytes start with the UTF-8 byte-order mark and keep accents and the euro sign", () => {
    const bytes = csvBytes("Año,€");
    expect(Array.from(bytes.slice(0, 3))).toEqual([239, 187, 191]);
    expect(new TextDecoder().decode(bytes.slice(3))).toBe("Año,€");
  });
});
