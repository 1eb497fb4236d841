import { describe, expect, it } from "vitest";
import { formatDuration, formatHours, formatTime, oneDecimal, parseDuration } from "./format";

describe("formatHours", () => {
  it.each([
    [0, "0h"],
    [0.004, "0h"],
    [0.25, "15m"],
    [0.75, "45m"],
    [1 / 12, "05m"],
    [7.5, "7h 30m"],
    [7.999, "8h"],
    [1.0833, "1h 05m"],
    [8, "8h"],
    [40.25, "40h 15m"],
  ])("%s hours → %s", (hours, text) => expect(formatHours(hours)).toBe(text));
});

describe("oneDecimal", () => {
  it.each([
    [0.25, "0.3"],
    [0.75, "0.8"],
    [0.35, "0.3"],
    [38.5, "38.5"],
    [0, "0.0"],
    [1.05, "1.1"],
  ])("%s → %s", (value, text) => expect(oneDecimal(value)).toBe(text));
});

describe("formatTime", () => {
  it.each([
    [0, "00:00:00"],
    [59, "00:00:59"],
    [3661, "01:01:01"],
    [123 * 3600 + 4 * 60 + 5, "123:04:05"],
    [-1, "00:00:00"],
    [NaN, "00:00:00"],
    [90.7, "00:01:30"],
  ])("%s s → %s", (seconds, text) => expect(formatTime(seconds)).toBe(text));

  it("treats a value that is not a number as zero", () => {
    expect(formatTime("12" as unknown as number)).toBe("00:00:00");
  });
});

describe("formatDuration", () => {
  it.each([
    [1.5, "01:30"],
    [0.25, "00:15"],
    [12, "12:00"],
    [1.999, "02:00"],
    [0, "00:00"],
    [7.5, "07:30"],
    [0.9999, "01:00"],
    [100, "100:00"],
    [1.100000023841858, "01:06"],
    [NaN, ""],
    ["1.5", ""],
    [undefined, ""],
  ])("%s → %j", (hours, text) => expect(formatDuration(hours)).toBe(text));
});

describe("parseDuration", () => {
  it.each([
    ["1:30", 1.5],
    ["  1:30  ", 1.5],
    ["1:5", 1 + 5 / 60],
    ["1:05", 1 + 5 / 60],
    ["0:45", 0.75],
    ["1,25", 1.25],
    ["1,5", 1.5],
    ["1.5", 1.5],
    [".5", 0.5],
    ["2.", 2],
    ["2", 2],
    ["01:06", 1.1],
  ])("%j → %s", (text, hours) => expect(parseDuration(text)).toBeCloseTo(hours, 12));

  it.each(["", "1:60", "25:300", "1.5.5", ":30", "-1", "1e3", "1h", ".", "1:6a", "1,5,5"])(
    "%j is not a duration",
    (text) => expect(parseDuration(text)).toBeNaN(),
  );

  it("refuses values that are not text", () => {
    expect(parseDuration(1.5)).toBeNaN();
    expect(parseDuration(null)).toBeNaN();
  });

  it("gives back exactly 1 + 6/60 for the text an entry of 1.1 hours shows", () => {
    expect(parseDuration(formatDuration(1.100000023841858))).toBe(1 + 6 / 60);
  });
});
