import { useCallback, useRef } from "react";

/**
 * Tags requests so that only the reply of the newest one is applied: a slow reply
 * for an issue or project the user has already left must not overwrite what the
 * newer request shows.
 */
export function useLatestRequest() {
  const latest = useRef(0);
  const begin = useCallback(() => {
    latest.current += 1;
    const token = latest.current;
    return () => token === latest.current;
  }, []);
  return begin;
}
