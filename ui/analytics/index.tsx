// The analytics view brings the charting library and, on export, the PDF code; it loads only
// when its tab is first opened so the window's first script stays small.
import { lazyPart } from "../kit";

export const AnalyticsView = lazyPart(
  () => import("./AnalyticsView").then((module) => module.AnalyticsView),
  <div className="h-full" data-testid="analytics-view-loading" />,
);
