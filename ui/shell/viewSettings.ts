import { useState } from "react";
import type { Settings } from "../data/useRedmine";

/** The settings that only say where the user is; the shell stores them as the user moves about. */
export const PLACE_KEYS = ["last_project_id", "last_nav_stack"] as const;

function withoutPlace(settings: Settings): string {
  const rest: Record<string, unknown> = { ...settings };
  for (const key of PLACE_KEYS) delete rest[key];
  return JSON.stringify(rest);
}

/** Whether two settings objects differ in anything but the place keys. */
export function differsBeyondPlace(a: Settings | null, b: Settings | null): boolean {
  if (a === b) return false;
  if (!a || !b) return true;
  return withoutPlace(a) !== withoutPlace(b);
}

/**
 * The settings handed to the views and dialogs: the same object for as long as only the place keys
 * have changed, so that remembering where the user is never reloads what they are looking at.
 */
export function useViewSettings(config: Settings | null): Settings | null {
  // Kept in state and replaced during the render that sees the change, as React allows for values
  // derived from earlier renders.
  const [held, setHeld] = useState(config);
  const changed = differsBeyondPlace(held, config);
  if (changed) setHeld(config);
  return changed ? config : held;
}
