/**
 * The page's start-up: the settings read and the native client set up once, shared by every copy
 * of the data hook inside a `StartupProvider`. A copy made outside any provider runs a start-up of
 * its own, as a copy did before the sharing existed.
 *
 * Exports:
 * - `Startup`: one start-up; `begin()` runs it at most once, `snapshot()` is what a copy made now
 *   starts from, `noteSaved(patch)` lays saved settings over what later copies start from,
 *   `takeEarly(key)` hands out an early read once
 * - `CopyStart`: a copy's starting state (`config`, `isInitialLoading`, `isRedmineReady`)
 * - `EarlyRead`: a read sent as soon as the client is set up (the provider's `ahead`), or as soon as
 *   the read it follows has answered
 * - `StartupProvider`, `useStartup()`
 */
import { createContext, useContext, useState, type ReactNode } from "react";
import { invoke } from "../host";
import type { Settings, SettingsPatch } from "./types";

export interface CopyStart {
  config: Settings | null;
  isInitialLoading: boolean;
  isRedmineReady: boolean;
}

const PENDING: CopyStart = { config: null, isInitialLoading: true, isRedmineReady: false };

/** A read sent as soon as the client is set up, waiting under `key` for the copy that asks for it. */
export interface EarlyRead {
  key: string;
  send: () => Promise<unknown>;
  /** The reads to send once this one has answered, from its reply. */
  then?: (reply: unknown) => EarlyRead[];
}

/** How long an early read waits to be taken: it is a start-up's, not a later load's. */
export const EARLY_READ_MS = 10_000;

export class Startup {
  private run: Promise<void> | null = null;
  private early = new Map<string, { reply: Promise<unknown>; sentAt: number }>();
  private done = false;
  private ready = false;
  /** The stored settings as this page knows them: the start-up read with every later save laid over. */
  private settings: Settings | null = null;

  /** `ahead`: what to read as soon as the client is set up, from the stored settings, in order. */
  constructor(private readonly ahead?: (settings: Settings) => EarlyRead[]) {}

  /** Reads the settings and sets up the client; later calls share the first one's outcome. */
  begin(): Promise<void> {
    this.run ??= this.readAndSetUp();
    return this.run;
  }

  private async readAndSetUp(): Promise<void> {
    try {
      const reply = await invoke("get_config_velk", {});
      if (reply && typeof reply === "object") {
        this.settings = reply as Settings;
        const { url, api_key: apiKey } = this.settings;
        if (url && apiKey) {
          await invoke("setup_redmine", { url, apiKey });
          this.ready = true;
          // A read that others follow is local and quick: the start-up waits for it, so what follows
          // goes out before the page gets busy drawing the shell, and all replies come in one batch.
          await this.sendEarly(this.ahead?.(this.settings) ?? []);
        }
      }
    } catch (error) {
      console.error("Error loading config:", error);
    } finally {
      this.done = true;
    }
  }

  /**
   * A copy made now starts from the settings as stored so far, as if it had read them itself; after
   * that it sees only its own saves.
   */
  snapshot(): CopyStart {
    if (!this.done) return PENDING;
    return { config: this.settings, isInitialLoading: false, isRedmineReady: this.ready };
  }

  /** The early reply for the read whose key `key()` gives, once, while it is fresh; else null. */
  takeEarly(key: () => string): Promise<unknown> | null {
    if (this.early.size === 0) return null;
    const wanted = key();
    const early = this.early.get(wanted);
    if (!early) return null;
    this.early.delete(wanted);
    return Date.now() - early.sentAt <= EARLY_READ_MS ? early.reply : null;
  }

  /** Sends `reads`; resolves once every read they lead to has been sent. */
  private async sendEarly(reads: EarlyRead[]): Promise<void> {
    const following: Promise<void>[] = [];
    for (const read of reads) {
      const reply = read.send();
      // Nobody may come to take it; its failure is then nobody's to tell.
      reply.catch(() => {});
      this.early.set(read.key, { reply, sentAt: Date.now() });
      const next = read.then;
      // Registered before any copy can take the reply, so what follows is waiting when that copy asks.
      if (next)
        following.push(
          reply.then(
            (value) => this.sendEarly(next(value)),
            () => {},
          ),
        );
    }
    await Promise.all(following);
  }

  noteSaved(saved: SettingsPatch): void {
    if (this.settings) this.settings = { ...this.settings, ...saved } as Settings;
  }
}

const StartupContext = createContext<Startup | null>(null);

/** Every data-hook copy inside shares one start-up: `startup` when given, else one made with `ahead`. */
export function StartupProvider({
  children,
  ahead,
  startup: given,
}: {
  children: ReactNode;
  ahead?: (settings: Settings) => EarlyRead[];
  /** A start-up made (and perhaps begun) before the page's first render; `ahead` is then its own. */
  startup?: Startup;
}) {
  const [startup] = useState(() => given ?? new Startup(ahead));
  return <StartupContext.Provider value={startup}>{children}</StartupContext.Provider>;
}

/** The start-up of the surrounding provider, or one of this copy's own outside any provider. */
export function useStartup(): Startup {
  const shared = useContext(StartupContext);
  const [own] = useState(() => (shared ? null : new Startup()));
  return shared ?? own!;
}
