import { describe, expect, it } from "vitest";
import {
  identifierFromName,
  newProjectDefaults,
  projectData,
  toggleIn,
  visibleProjects,
  type ExplorerProject,
  type SortDirection,
  type SortKey,
} from "./projectsLogic";

function p(
  id: number,
  name: string,
  identifier: string,
  dates: Partial<ExplorerProject> = {},
): ExplorerProject {
  return {
    id,
    name,
    identifier,
    description: null,
    status: 1,
    is_public: true,
    parent: null,
    trackers: [],
    issue_categories: null,
    ...dates,
  };
}

const loaded = [
  p(1, "beta", "zeta"),
  p(2, "Alpha", "website-api"),
  p(3, "alpha", "aaa"),
  p(4, "Zulu", "Mixed-Case"),
  p(5, "Éclair", "eclair"),
];

describe("visibleProjects", () => {
  const cases: [string, string, SortKey, SortDirection, number[]][] = [
    [
      "empty search keeps all, name asc ignores case, ties keep loaded order",
      "",
      "name",
      "asc",
      [2, 3, 1, 4, 5],
    ],
    ["desc reverses the others but keeps ties in loaded order", "", "name", "desc", [5, 4, 1, 2, 3]],
    ["identifier asc, lower-cased", "", "identifier", "asc", [3, 5, 4, 2, 1]],
    ["identifier desc", "", "identifier", "desc", [1, 2, 4, 5, 3]],
    ["search in capitals finds by identifier only", "API", "name", "asc", [2]],
    ["search matches a lower-cased identifier typed in another case", "mixed", "name", "asc", [4]],
    ["search matches names case-insensitively", "ALPHA", "name", "asc", [2, 3]],
    ["search is not trimmed", " alpha", "name", "asc", []],
    ["capital accented letters are lower-cased too", "ÉCL", "name", "asc", [5]],
    ["no dates anywhere keeps the loaded order ascending", "", "created_on", "asc", [1, 2, 3, 4, 5]],
    ["no dates anywhere keeps the loaded order descending", "", "updated_on", "desc", [1, 2, 3, 4, 5]],
  ];
  it.each(cases)("%s", (_what, search, key, direction, ids) => {
    expect(visibleProjects(loaded, search, key, direction).map((x) => x.id)).toEqual(ids);
  });

  it("orders by date, undated projects last in both directions", () => {
    const dated = [
      p(1, "a", "a", { created_on: "2024-03-01T10:00:00Z" }),
      p(2, "b", "b"),
      p(3, "c", "c", { created_on: "2023-12-31T23:59:59Z" }),
      p(4, "d", "d", { created_on: "2024-03-01T10:00:01Z" }),
      p(5, "e", "e", { created_on: "not a date" }),
    ];
    expect(visibleProjects(dated, "", "created_on", "asc").map((x) => x.id)).toEqual([3, 1, 4, 2, 5]);
    expect(visibleProjects(dated, "", "created_on", "desc").map((x) => x.id)).toEqual([4, 1, 3, 2, 5]);
  });

  it("does not reorder the list it was given", () => {
    const list = [...loaded];
    visibleProjects(list, "", "name", "desc");
    expect(list).toEqual(loaded);
  });
});

describe("identifierFromName", () => {
  it.each([
    ["Two  Words", "two-words"],
    [" Leading and trailing ", "-leading-and-trailing-"],
    ["   ", "-"],
    ["Tab\there\nand\r\nlines", "tab-here-and-lines"],
    ["no\u00a0break\u2003em\u3000ideo\u2028line\ufeffbom", "no-break-em-ideo-line-bom"],
    ["Árbol_Número 2.0!", "árbol_número-2.0!"],
    ["İSTANBUL", "i\u0307stanbul"],
  ])("%j gives %j", (name, identifier) => {
    expect(identifierFromName(name)).toBe(identifier);
  });
});

describe("the new-project form", () => {
  it("toggles ids at the end, keeping the others' order", () => {
    expect(toggleIn([3, 1], 2)).toEqual([3, 1, 2]);
    expect(toggleIn([3, 1, 2], 1)).toEqual([3, 2]);
  });

  it("sends the defaults without parent_id", () => {
    expect(projectData({ ...newProjectDefaults, name: "X", identifier: "x" })).toStrictEqual({
      name: "X",
      identifier: "x",
      description: "",
      tracker_ids: [],
      enabled_module_names: ["issue_tracking", "time_tracking", "boards", "calendar", "gantt"],
      inherit_members: false,
      is_public: true,
    });
  });

  it("sends a chosen parent as decimal text and the trackers as integers in ticked order", () => {
    const data = projectData({
      ...newProjectDefaults,
      name: "X",
      identifier: "x",
      parent_id: "12",
      tracker_ids: [3, 1],
    });
    expect(data.parent_id).toBe("12");
    expect(data.tracker_ids).toEqual([3, 1]);
  });
});
