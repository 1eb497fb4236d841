import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { invoke, openSaveDialog, writeFileBytes } from "./index";

type Sent = { cmd: string; args?: unknown; bytes?: string; headers?: Record<string, string> };

let sent: Sent[] = [];
let answer: (req: Sent) => unknown;

beforeEach(() => {
  sent = [];
  answer = () => JSON.stringify({ ok: null });
  window.webkit = {
    messageHandlers: {
      tabrivo: {
        postMessage: vi.fn((text: string) => {
          const req = JSON.parse(text) as Sent;
          sent.push(req);
          return Promise.resolve(answer(req));
        }),
      },
    },
  };
});

afterEach(() => {
  delete window.webkit;
});

describe("invoke", () => {
  it("sends the name and the argument object as JSON and resolves with the reply value", async () => {
    answer = () => JSON.stringify({ ok: { language: "es" } });
    await expect(invoke("get_config_velk", { a: 1 })).resolves.toEqual({ language: "es" });
    expect(sent).toEqual([{ cmd: "get_config_velk", args: { a: 1 } }]);
  });

  it("rejects with the bare error text", async () => {
    answer = (req) => JSON.stringify({ err: `Command ${req.cmd} not found` });
    const failure = await invoke("nope").catch((e: unknown) => e);
    expect(failure).toBe("Command nope not found");
  });

  it("drops undefined members, sends non-finite numbers as null and byte arrays as numbers", async () => {
    await invoke("save_file_native", {
      path: "/tmp/x",
      missing: undefined,
      n: Number.NaN,
      data: new Uint8Array([0, 7, 255]),
    });
    expect(sent[0]).toEqual({
      cmd: "save_file_native",
      args: { path: "/tmp/x", n: null, data: [0, 7, 255] },
    });
  });

  it.each([
    ["a reply that is no JSON", "not json"],
    ["a reply without ok or err", JSON.stringify({ value: 1 })],
  ])("rejects %s with a text", async (_what, reply) => {
    answer = () => reply;
    await expect(invoke("x")).rejects.toBe("invalid reply from the native side");
  });

  // The limit counts the whole request text, {"cmd":"x","args":{"x":""}} around the filler.
  const filling = 64 * 1024 * 1024 - JSON.stringify({ cmd: "x", args: { x: "" } }).length;
  it.each([
    ["at the native side's limit is posted", filling, 1],
    ["above it is refused without being posted", filling + 1, 0],
  ])("a request text %s", async (_what, filler, posted) => {
    const outcome = invoke("x", { x: "a".repeat(filler) }).catch((e: unknown) => e);
    await expect(outcome).resolves.toBe(
      posted ? null : "invalid bridge message: larger than the 64 MiB a message may hold",
    );
    expect(sent).toHaveLength(posted);
  });

  it("rejects with a text when there is no bridge", async () => {
    delete window.webkit;
    await expect(invoke("x")).rejects.toBe("the native bridge is not available");
  });
});

describe("openSaveDialog", () => {
  it("sends the options and resolves with the chosen path", async () => {
    answer = () => JSON.stringify({ ok: "/home/u/Documents/week.csv" });
    const options = { defaultPath: "week.csv", filters: [{ name: "CSV", extensions: ["csv"] }] };
    await expect(openSaveDialog(options)).resolves.toBe("/home/u/Documents/week.csv");
    expect(sent[0]).toEqual({ cmd: "plugin:dialog|save", args: { options } });
  });

  it("resolves with null when the user cancels", async () => {
    await expect(openSaveDialog({ defaultPath: "a.pdf" })).resolves.toBeNull();
  });

  it("rejects with the host's refusal", async () => {
    answer = () => JSON.stringify({ err: "Command plugin:dialog|save not allowed by ACL" });
    await expect(openSaveDialog({})).rejects.toBe("Command plugin:dialog|save not allowed by ACL");
  });
});

describe("writeFileBytes", () => {
  it("sends the bytes as the body with the path percent-encoded in a header", async () => {
    const bytes = new Uint8Array(40000).map((_, i) => i % 256);
    await expect(writeFileBytes("/home/u/Informes año/semana 1.csv", bytes)).resolves.toBeUndefined();
    const req = sent[0];
    expect(req.cmd).toBe("plugin:fs|write_file");
    expect(req.args).toBeUndefined();
    expect(decodeURIComponent(req.headers!.path)).toBe("/home/u/Informes año/semana 1.csv");
    expect(req.headers!.path).not.toMatch(/[ ñ]/);
    expect(JSON.parse(req.headers!.options)).toEqual({});
    const decoded = Uint8Array.from(atob(req.bytes!), (c) => c.charCodeAt(0));
    expect(decoded.length).toBe(bytes.length);
    expect(decoded.every((b, i) => b === bytes[i])).toBe(true);
  });

  it("rejects with the forbidden-path text", async () => {
    answer = () => JSON.stringify({ err: "forbidden path: /etc/passwd" });
    await expect(writeFileBytes("/etc/passwd", new Uint8Array([1]))).rejects.toBe(
      "forbidden path: /etc/passwd",
    );
  });
});
