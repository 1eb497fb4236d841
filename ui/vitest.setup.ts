import "@testing-library/jest-dom/vitest";
import { configure } from "@testing-library/dom";
import { beforeAll } from "vitest";

// findBy/waitFor wait up to 1 s by default; whole dialogs on a loaded two-core machine can take longer.
configure({ asyncUtilTimeout: 5000 });

// The app fetches the animation code for `m` components after its first render; a component under
// test finds it there already, as it would in the running app. Loaded once the test file's own
// imports have run, so a file that hooks into React before it loads still sees all of it.
beforeAll(async () => {
  if (typeof document === "undefined") return;
  const [{ LazyMotion, domAnimation }, { createElement }, { flushSync }, { createRoot }] = await Promise.all([
    import("framer-motion"),
    import("react"),
    import("react-dom"),
    import("react-dom/client"),
  ]);
  const root = createRoot(document.createElement("div"));
  flushSync(() => root.render(createElement(LazyMotion, { features: domAnimation })));
  root.unmount();
});
