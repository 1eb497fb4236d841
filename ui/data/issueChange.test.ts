import { describe, expect, it, vi } from "vitest";
import { ChangeNotAccepted, LocalChanges, runIssueChange, sendStatusChange } from "./issueChange";

describe("runIssueChange", () => {
  it.each([
    ["confirmed", () => Promise.resolve(), { ok: true }, 0],
    ["failed", () => Promise.reject(new Error("mapped text")), { ok: false, message: "mapped text" }, 1],
    [
      "failed without a message",
      () => Promise.reject(new Error("")),
      { ok: false, message: "Ha ocurrido un error" },
      1,
    ],
  ])("%s: applies at once, undoes only on failure", async (_, send, expected, undos) => {
    const order: string[] = [];
    const guard = new LocalChanges();
    const result = runIssueChange(
      {
        issueId: 7,
        apply: () => order.push("apply"),
        send: () => {
          order.push("send");
          return send();
        },
        undo: () => order.push("undo"),
      },
      guard,
    );
    // Shown and sent before anything is awaited, and guarded while in flight.
    expect(order).toEqual(["apply", "send"]);
    expect(guard.isNewer(7, guard.stamp())).toBe(true);
    expect(await result).toMatchObject(expected);
    expect(order.filter((step) => step === "undo")).toHaveLength(undos);
    // Ended: a request sent from now on may bring the issue back.
    expect(guard.isNewer(7, guard.stamp())).toBe(false);
  });
});

describe("sendStatusChange", () => {
  const api = (
    kept: number | null,
    read: () => Promise<unknown> = () =>
      Promise.resolve({ status: kept === null ? null : { id: kept, name: "x" } }),
  ) => ({
    updateIssueStatus: vi.fn(() => Promise.resolve(null)),
    getIssueDetails: vi.fn(read as () => Promise<{ status: { id: number; name: string } | null }>),
  });

  it("reads the issue back and takes a kept status as a refusal", async () => {
    const refused = api(4);
    await expect(sendStatusChange(refused, 9, 1)).rejects.toBeInstanceOf(ChangeNotAccepted);
    await expect(sendStatusChange(refused, 9, 1)).rejects.toThrow("El servidor no aceptó el cambio.");
    expect(refused.updateIssueStatus).toHaveBeenCalledWith(9, 1);
    expect(refused.getIssueDetails).toHaveBeenCalledWith(9);
  });

  it.each([
    ["the status sent", api(1)],
    ["no status in the reply", api(null)],
    ["a failed read-back", api(1, () => Promise.reject(new Error("timeout")))],
  ])("stands with %s", async (_, held) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    await expect(sendStatusChange(held, 9, 1)).resolves.toBeUndefined();
  });

  it("does not read back when the change itself failed", async () => {
    const failing = { ...api(1), updateIssueStatus: vi.fn(() => Promise.reject(new Error("403"))) };
    await expect(sendStatusChange(failing, 9, 1)).rejects.toThrow("403");
    expect(failing.getIssueDetails).not.toHaveBeenCalled();
  });
});
