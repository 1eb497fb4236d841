import { act, renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { TimeEntry } from "../data/useRedmine";
import type { DateRange } from "./summary";

const pending = vi.hoisted(() => [] as { from: string; resolve: (e: unknown[]) => void }[]);
vi.mock("../data/useRedmine", () => {
  const hook = {
    isRedmineReady: true,
    getTimeEntries: (from: string) => new Promise((resolve) => pending.push({ from, resolve: resolve })),
  };
  return { useRedmine: () => hook };
});

const { useRangeEntries } = await import("./useRangeEntries");

const december: DateRange = { from: new Date(2026, 11, 1), to: new Date(2026, 11, 31) };
const january: DateRange = { from: new Date(2027, 0, 1), to: new Date(2027, 0, 31) };
const entry = { id: 1, hours: 13, spent_on: "2026-12-02" } as TimeEntry;

describe("useRangeEntries", () => {
  it("counts as loading from the very render that changes the range until its reply lands", async () => {
    const renders: { range: DateRange; loading: boolean; entries: TimeEntry[] }[] = [];
    const { rerender } = renderHook(
      ({ range }) => {
        const state = useRangeEntries(range, 0);
        renders.push({ range, ...state });
        return state;
      },
      { initialProps: { range: december } },
    );
    await waitFor(() => expect(pending).toHaveLength(1));
    act(() => pending[0].resolve([entry]));
    await waitFor(() => expect(renders.at(-1)).toMatchObject({ loading: false, entries: [entry] }));

    const before = renders.length;
    rerender({ range: january });
    await waitFor(() => expect(pending).toHaveLength(2));
    expect(pending[1].from).toBe("2027-01-01");
    // Every render of January before its reply is a loading one, whatever entries it still holds.
    const januaryRenders = renders.slice(before);
    expect(januaryRenders.length).toBeGreaterThan(0);
    expect(januaryRenders.every((r) => r.loading)).toBe(true);

    act(() => pending[1].resolve([]));
    await waitFor(() => expect(renders.at(-1)).toMatchObject({ loading: false, entries: [] }));
  });
});
