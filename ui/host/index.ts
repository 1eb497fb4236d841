// The one place that knows how the page reaches the native side: every command goes
// through the web view's script message handler `tabrivo` as one JSON text
// ({"cmd", "args"} or {"cmd", "bytes", "headers"}) and comes back as {"ok"} or {"err"}.

/** A command's argument object, or raw bytes sent as the request body. */
export type InvokeArgs = Record<string, unknown> | Uint8Array | ArrayBuffer;

export interface InvokeOptions {
  /** Request headers sent along with the command. */
  headers?: Record<string, string>;
}

interface ScriptMessageHandler {
  postMessage(text: string): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { tabrivo?: ScriptMessageHandler } };
  }
}

const NO_BRIDGE = "the native bridge is not available";
const BAD_REPLY = "invalid reply from the native side";
// The native side refuses a request text above 64 MiB of UTF-8, and a text of more UTF-16
// units than that is surely above it. Refused here, it never makes WebKit carry it across
// on the window's main thread, which takes seconds for 100 MB while every other command waits.
const MAX_REQUEST_UNITS = 64 * 1024 * 1024;
const TOO_LARGE = "invalid bridge message: larger than the 64 MiB a message may hold";

function base64(bytes: Uint8Array): string {
  let binary = "";
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  }
  return btoa(binary);
}

// Byte arrays inside an argument object travel as arrays of numbers.
function replacer(_key: string, value: unknown): unknown {
  if (value instanceof Uint8Array) return Array.from(value);
  if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
  return value;
}

function requestText(cmd: string, args: InvokeArgs | undefined, options: InvokeOptions | undefined): string {
  const headers = options?.headers;
  if (args instanceof Uint8Array || args instanceof ArrayBuffer) {
    const bytes = args instanceof Uint8Array ? args : new Uint8Array(args);
    return JSON.stringify({ cmd, bytes: base64(bytes), headers: headers ?? {} });
  }
  return JSON.stringify(headers ? { cmd, args: args ?? {}, headers } : { cmd, args: args ?? {} }, replacer);
}

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

/**
 * Invokes a named command. Resolves with the command's reply value; rejects with the
 * bare error text (a string, not an Error).
 */
export async function invoke<T = unknown>(
  cmd: string,
  args?: InvokeArgs,
  options?: InvokeOptions,
): Promise<T> {
  const handler = window.webkit?.messageHandlers?.tabrivo;
  // The bridge's failures are plain texts by contract; callers match on their content.
  /* eslint-disable @typescript-eslint/only-throw-error */
  if (!handler) throw NO_BRIDGE;
  const text = requestText(cmd, args, options);
  if (text.length > MAX_REQUEST_UNITS) throw TOO_LARGE;
  let raw: unknown;
  try {
    raw = await handler.postMessage(text);
  } catch (e) {
    throw e instanceof Error ? e.message : String(e);
  }
  let reply: unknown;
  try {
    reply = typeof raw === "string" ? JSON.parse(raw) : raw;
  } catch {
    throw BAD_REPLY;
  }
  if (!isObject(reply)) throw BAD_REPLY;
  if ("err" in reply) throw typeof reply.err === "string" ? reply.err : JSON.stringify(reply.err);
  if (!("ok" in reply)) throw BAD_REPLY;
  /* eslint-enable @typescript-eslint/only-throw-error */
  return reply.ok as T;
}

export interface DialogFilter {
  /** The label shown in the dialog. */
  name: string;
  /** Extensions without the dot, e.g. ["csv"]. */
  extensions: string[];
}

export interface SaveDialogOptions {
  /** The suggested file name (or a path). */
  defaultPath?: string;
  filters?: DialogFilter[];
  title?: string;
}

/**
 * Shows the desktop's save dialog. Resolves with the chosen path, or null when the user
 * cancelled. The chosen path may then be written with `writeFileBytes`.
 */
export async function openSaveDialog(options: SaveDialogOptions): Promise<string | null> {
  const path = await invoke<string | null>("plugin:dialog|save", { options });
  return typeof path === "string" ? path : null;
}

/** Creates the file at `path`, or replaces its whole content, with exactly `bytes`. */
export async function writeFileBytes(path: string, bytes: Uint8Array): Promise<void> {
  await invoke<null>("plugin:fs|write_file", bytes, {
    headers: { path: encodeURIComponent(path), options: JSON.stringify({}) },
  });
}
