// The analytics view brings the charting library and, on export, the PDF code; it loads only
// when its tab is first opened so the window's first script stays small.
import { Suspense, lazy } from "react";
import type { AnalyticsViewProps } from "./AnalyticsView";

const LazyAnalyticsView = lazy(() =>
  import("./AnalyticsView").then((module) => ({ default: module.AnalyticsView })),
);

export function AnalyticsView(props: AnalyticsViewProps) {
  return (
    <Suspense fallback={<div className="h-full" data-testid="analytics-view-loading" />}>
      <LazyAnalyticsView {...props} />
    </Suspense>
  );
}
