import { beforeEach, describe, expect, it } from "vitest";
import {
  HIDDEN_PROJECTS_KEY,
  PROJECT_ORDER_KEY,
  moveInProjectOrder,
  readHiddenProjects,
  readProjectOrder,
  sortByProjectOrder,
  toggleHiddenProject,
} from "./projectPicker";
import { parseNavStack } from "./navStack";

const projects = [{ id: 1 }, { id: 2 }, { id: 3 }, { id: 4 }];
const ids = (list: { id: number }[]) => list.map((p) => p.id);

describe("stored picker lists", () => {
  beforeEach(() => window.localStorage.clear());

  it.each([
    ["missing", null, [], []],
    ["not JSON", "{oops", [], []],
    ["not an array", '{"a":1}', [], []],
    ["well formed", "[3,1]", [3, 1], ["3", "1"]],
    ["mixed kinds", '[3,"1",null,{"x":1}]', [3], ["3", "1"]],
  ])("%s value", (_name, raw, hidden, order) => {
    if (raw !== null) {
      window.localStorage.setItem(HIDDEN_PROJECTS_KEY, raw);
      window.localStorage.setItem(PROJECT_ORDER_KEY, raw);
    }
    expect(readHiddenProjects()).toEqual(hidden);
    expect(readProjectOrder()).toEqual(order);
  });
});

describe("picker order", () => {
  it("sorts by the stored order, unknown ids ignored, unlisted projects last in server order", () => {
    expect(ids(sortByProjectOrder(projects, ["3", "99", "1"]))).toEqual([3, 1, 2, 4]);
    expect(ids(sortByProjectOrder(projects, []))).toEqual([1, 2, 3, 4]);
  });

  it("dragging the third onto the first with no stored order stores every id as text", () => {
    expect(moveInProjectOrder([], projects.slice(0, 3), "3", "1")).toEqual(["3", "1", "2"]);
  });

  it("keeps ids of vanished projects in place and appends new ones before moving", () => {
    expect(moveInProjectOrder(["9", "2", "1"], projects, "1", "9")).toEqual(["1", "9", "2", "3", "4"]);
    expect(moveInProjectOrder(["1", "2"], projects, "1", "4")).toEqual(["2", "3", "4", "1"]);
  });

  it("stores the completed list unmoved when an id is unknown", () => {
    expect(moveInProjectOrder(["2"], projects, "7", "2")).toEqual(["2", "1", "3", "4"]);
  });

  it("toggles a hidden id, appending in the order hidden", () => {
    expect(toggleHiddenProject([4], 2)).toEqual([4, 2]);
    expect(toggleHiddenProject([4, 2], 4)).toEqual([2]);
  });
});

describe("stored navigation stack", () => {
  it.each([
    [[], []],
    [[{ id: 5, subject: "Parent", extra: 1 }], [{ id: 5, subject: "Parent" }]],
    [{}, null],
    [[{ id: "5", subject: "x" }], null],
    [[null], null],
    [null, null],
  ])("%j reads as %j", (stored, expected) => {
    expect(parseNavStack(stored)).toEqual(expected);
  });
});
