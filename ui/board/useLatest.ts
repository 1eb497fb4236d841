import { useLayoutEffect, useRef } from "react";

/**
 * A ref that holds the value of the last render, for callbacks that must keep their identity (so memoised
 * columns and cards skip rendering) yet act on the newest props. Read it in handlers and effects only.
 */
export function useLatest<T>(value: T) {
  const ref = useRef(value);
  useLayoutEffect(() => {
    ref.current = value;
  });
  return ref;
}
