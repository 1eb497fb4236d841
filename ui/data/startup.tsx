/**
 * The page's start-up: the settings read and the native client set up once, shared by every copy
 * of the data hook inside a `StartupProvider`. A copy made outside any provider runs a start-up of
 * its own, as a copy did before the sharing existed.
 *
 * Exports:
 * - `Startup`: one start-up; `begin()` runs it at most once, `snapshot()` is what a copy made now
 *   starts from, `noteSaved(patch)` lays saved settings over what later copies start from
 * - `CopyStart`: a copy's starting state (`config`, `isInitialLoading`, `isRedmineReady`)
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

export class Startup {
  private run: Promise<void> | null = null;
  private done = false;
  private ready = false;
  /** The stored settings as this page knows them: the start-up read with every later save laid over. */
  private settings: Settings | null = null;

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

  noteSaved(saved: SettingsPatch): void {
    if (this.settings) this.settings = { ...this.settings, ...saved } as Settings;
  }
}

const StartupContext = createContext<Startup | null>(null);

/** Every data-hook copy inside shares one start-up. */
export function StartupProvider({ children }: { children: ReactNode }) {
  const [startup] = useState(() => new Startup());
  return <StartupContext.Provider value={startup}>{children}</StartupContext.Provider>;
}

/** The start-up of the surrounding provider, or one of this copy's own outside any provider. */
export function useStartup(): Startup {
  const shared = useContext(StartupContext);
  const [own] = useState(() => (shared ? null : new Startup()));
  return shared ?? own!;
}
