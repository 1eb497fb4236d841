import { describe, expect, it } from "vitest";
import {
  elapsedMs,
  parseStopDuration,
  parseStoredTimers,
  pauseTimer,
  removeTimer,
  resetTimer,
  resumeTimer,
  roundUpSeconds,
  startTimer,
  startTimerExclusive,
  stopDurationText,
  type TimerRecord,
} from "./timerLogic";

const NOW = 1_800_000_000_000;
const task = (id: number) => ({ id, subject: `Task ${id}` });
const running = (id: number, start: number, acc = 0): TimerRecord => ({
  task: task(id),
  isPaused: false,
  accumulatedMs: acc,
  currentRunStartTime: start,
});
const pausedAt = (id: number, acc: number): TimerRecord => ({
  task: task(id),
  isPaused: true,
  accumulatedMs: acc,
  currentRunStartTime: null,
});

describe("stored timers", () => {
  it.each([
    ["no stored text", null, []],
    ["text that is not JSON", "{oops", []],
    ["JSON that is not an array", '{"task":{"id":1}}', []],
    [
      "the current shape, taken as stored",
      JSON.stringify([
        { task: task(1), isPaused: false, accumulatedMs: 5000, currentRunStartTime: 42, extra: 1 },
      ]),
      [{ task: task(1), isPaused: false, accumulatedMs: 5000, currentRunStartTime: 42 }],
    ],
    [
      "the elapsed shape, running",
      JSON.stringify([{ task: task(2), elapsed: 7000, isPaused: false, lastStarted: 99 }]),
      [{ task: task(2), isPaused: false, accumulatedMs: 7000, currentRunStartTime: 99 }],
    ],
    [
      "the elapsed shape, paused",
      JSON.stringify([{ task: task(2), elapsed: 7000, isPaused: true, lastStarted: 99 }]),
      [pausedAt(2, 7000)],
    ],
    [
      "the elapsedSeconds shape with a date text",
      JSON.stringify([
        { task: task(3), elapsedSeconds: 90, isPaused: false, startTime: "2027-01-15T08:00:00.000Z" },
      ]),
      [
        {
          task: task(3),
          isPaused: false,
          accumulatedMs: 90_000,
          currentRunStartTime: Date.parse("2027-01-15T08:00:00.000Z"),
        },
      ],
    ],
    [
      "the elapsedSeconds shape with a time value",
      JSON.stringify([{ task: task(3), elapsedSeconds: 0, isPaused: false, startTime: 1234 }]),
      [{ task: task(3), isPaused: false, accumulatedMs: 0, currentRunStartTime: 1234 }],
    ],
    [
      "the elapsedSeconds shape without a start, isPaused absent: running since now",
      JSON.stringify([{ task: task(4) }]),
      [{ task: task(4), isPaused: false, accumulatedMs: 0, currentRunStartTime: NOW }],
    ],
    [
      "the elapsedSeconds shape, paused",
      JSON.stringify([{ task: task(4), elapsedSeconds: 12, isPaused: true, startTime: "2027-01-15" }]),
      [pausedAt(4, 12_000)],
    ],
    [
      "elements without an issue, and repeats of one, dropped",
      JSON.stringify([
        null,
        3,
        { elapsed: 1 },
        { task: task(5), accumulatedMs: 1, isPaused: true, currentRunStartTime: null },
        { task: task(5), accumulatedMs: 9 },
      ]),
      [pausedAt(5, 1)],
    ],
  ])("%s", (_name, text, expected) => {
    expect(parseStoredTimers(text, NOW)).toEqual(expected);
  });

  it("keeps the whole task object", () => {
    const full = { id: 7, subject: "S", project: { id: 1, name: "Demo" }, status: { id: 2, name: "New" } };
    const [timer] = parseStoredTimers(
      JSON.stringify([{ task: full, accumulatedMs: 0, isPaused: true }]),
      NOW,
    );
    expect(timer.task).toEqual(full);
  });
});

describe("timer operations", () => {
  it("elapsed counts the current run, and only with a start", () => {
    expect(elapsedMs(running(1, NOW - 3000, 2000), NOW)).toBe(5000);
    expect(elapsedMs(pausedAt(1, 2000), NOW)).toBe(2000);
    expect(elapsedMs({ ...running(1, 0, 2000), currentRunStartTime: null }, NOW)).toBe(2000);
    expect(elapsedMs(running(1, NOW + 5000), NOW)).toBeLessThan(0);
  });

  it("startTimer appends, resumes a paused one, leaves a running one and the others", () => {
    const list = [running(1, NOW - 1000), pausedAt(2, 500)];
    expect(startTimer(list, task(3), NOW)).toEqual([...list, running(3, NOW)]);
    expect(startTimer(list, task(2), NOW)).toEqual([list[0], running(2, NOW, 500)]);
    expect(startTimer(list, task(1), NOW)).toBe(list);
  });

  it("startTimerExclusive pauses every other running timer, also when the task's own runs", () => {
    const list = [running(1, NOW - 1000), running(2, NOW - 4000, 100), pausedAt(3, 7)];
    expect(startTimerExclusive(list, task(3), NOW)).toEqual([
      pausedAt(1, 1000),
      pausedAt(2, 4100),
      running(3, NOW, 7),
    ]);
    expect(startTimerExclusive(list, task(1), NOW)).toEqual([list[0], pausedAt(2, 4100), pausedAt(3, 7)]);
    expect(startTimerExclusive(list, task(9), NOW)).toEqual([
      pausedAt(1, 1000),
      pausedAt(2, 4100),
      pausedAt(3, 7),
      running(9, NOW),
    ]);
  });

  it("pause, resume, reset and remove touch only their timer", () => {
    const list = [running(1, NOW - 1000, 10), pausedAt(2, 500)];
    expect(pauseTimer(list, 1, NOW)).toEqual([pausedAt(1, 1010), list[1]]);
    expect(pauseTimer(list, 2, NOW)).toEqual(list);
    expect(resumeTimer(list, 2, NOW)).toEqual([list[0], running(2, NOW, 500)]);
    expect(resumeTimer(list, 1, NOW + 99)).toEqual(list);
    expect(resetTimer(list, 1)).toEqual([pausedAt(1, 0), list[1]]);
    expect(removeTimer(list, 1)).toEqual([list[1]]);
  });
});

describe("stop rounding and duration text", () => {
  it.each([
    // seconds, step, proposed text
    [1, 15, "0:15"],
    [15 * 60, 15, "0:15"],
    [15 * 60 + 1, 15, "0:30"],
    [29 * 60 + 59, 30, "0:30"],
    [30 * 60, 30, "0:30"],
    [30 * 60 + 1, 30, "1:00"],
    [0, 30, "0:00"],
    [0, 0, "0:00"],
    [59, 0, "0:00"],
    [65 * 60, 0, "1:05"],
    [61 * 60, 60, "2:00"],
    [125 * 3600 + 59, 0, "125:00"],
  ])("%s s with step %s → %s", (seconds, step, text) => {
    expect(stopDurationText(roundUpSeconds(seconds, step))).toBe(text);
  });

  it.each([
    ["1:30", 1.5],
    ["2", 2],
    ["1.5", 1],
    ["0:90", 1.5],
    ["1:75", 2.25],
    [" 1: 15", 1.25],
    ["abc", 0],
    ["", 0],
    [":30", 0.5],
    ["-1:30", -0.5],
  ])("%j logs %s hours", (text, hours) => expect(parseStopDuration(text)).toBeCloseTo(hours, 12));
});
