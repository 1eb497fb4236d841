import { Suspense, lazy, type ComponentType, type ReactNode } from "react";

/**
 * A part of the window whose code loads the first time it is drawn, so the window's first script
 * holds only what its first drawing needs. `fallback` stands in while the code arrives.
 */
export function lazyPart<P extends object>(
  load: () => Promise<ComponentType<P>>,
  fallback: ReactNode = null,
): (props: P) => ReactNode {
  const Part = lazy(() => load().then((component) => ({ default: component })));
  return function LazyPart(props: P) {
    return (
      <Suspense fallback={fallback}>
        <Part {...props} />
      </Suspense>
    );
  };
}
