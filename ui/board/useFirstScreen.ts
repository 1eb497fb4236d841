import { useEffect, useState } from "react";

/** A little under the shortest card with its gap, so a screenful is never short of a card. */
const SHORTEST_CARD_PX = 100;

/** Cards a column can show at once: no column is taller than the window. */
export function cardsPerScreen(windowHeight: number): number {
  return Math.max(1, Math.ceil(windowHeight / SHORTEST_CARD_PX));
}

/**
 * How many cards each column draws now: a screenful until the board's first cards have been on screen
 * for a frame, then all of them (null). The cards below the fold would only make that first frame wait;
 * they follow right after it, before anyone can scroll to them. `drawn`: some column shows cards (not
 * whether the counters came: a counter that fails must not keep the cards out).
 */
export function useFirstScreen(drawn: boolean): number | null {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    if (!drawn || shown) return;
    // The next frame draws the screenful; the rest is rendered once that frame is painted.
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => setShown(true), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [drawn, shown]);
  return shown ? null : cardsPerScreen(window.innerHeight);
}
