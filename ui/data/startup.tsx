/**
 * The page's start-up: the settings read and the native client set up once, shared by every copy
 * of the data hook inside a `StartupProvider`. A copy made outside any provider runs a start-up of
 * its own, as a copy did before the sharing existed.
 *
 * Exports:
 * - `Startup`: one start-up; `begin()` runs it at most once, `snapshot()` is what a copy made now
 *   starts from, `noteSaved(patch)` lays saved settings over what later copies start from,
 *   `takeEarly(key)` hands out the early read once
 * - `CopyStart`: a copy's starting state (`config`, `isInitialLoading`, `isRedmineReady`)
 * - `EarlyRead`: a read sent as soon as the client is set up (the provider's `ahead`)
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
}

/** How long an early read waits to be taken: it is a start-up's, not a later load's. */
export const EARLY_READ_MS = 10_000;

export class Startup {
  private run: Promise<void> | null = null;
  private early: { key: string; reply: Promise<unknown>; sentAt: number } | null = null;
  private done = false;
  private ready = false;
  /** The stored settings as this page knows them: the start-up read with every later save laid over. */
  private settings: Settings | null = null;

  /** `ahead`: what to read as soon as the client is set up, from the stored settings. */
  constructor(private readonly ahead?: (settings: Settings) => EarlyRead | null) {}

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
          this.sendEarly(this.settings);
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

  /** The early read's reply, once, for a read whose key `key()` gives, while it is fresh; else null. */
  takeEarly(key: () => string): Promise<unknown> | null {
    const early = this.early;
    if (!early) return null;
    const fresh = Date.now() - early.sentAt <= EARLY_READ_MS;
    if (fresh && early.key !== key()) return null;
    this.early = null;
    return fresh ? early.reply : null;
  }

  private sendEarly(settings: Settings): void {
    const read = this.ahead?.(settings);
    if (!read) return;
    const reply = read.send();
    // Nobody may come to take it; its failure is then nobody's to tell.
    reply.catch(() => {});
    this.early = { key: read.key, reply, sentAt: Date.now() };
  }

  noteSaved(saved: SettingsPatch): void {
    if (this.settings) this.settings = { ...this.settings, ...saved } as Settings;
  }
}

const StartupContext = createContext<Startup | null>(null);

/** Every data-hook copy inside shares one start-up. */
export function StartupProvider({
  children,
  ahead,
}: {
  children: ReactNode;
  ahead?: (settings: Settings) => EarlyRead | null;
}) {
  const [startup] = useState(() => new Startup(ahead));
  return <StartupContext.Provider value={startup}>{children}</StartupContext.Provider>;
}

/** The start-up of the surrounding provider, or one of this copy's own outside any provider. */
export function useStartup(): Startup {
  const shared = useContext(StartupContext);
  const [own] = useState(() => (shared ? null : new Startup()));
  return shared ?? own!;
}
