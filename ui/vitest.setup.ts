import "@testing-library/jest-dom/vitest";
import { configure } from "@testing-library/dom";

// findBy/waitFor wait up to 1 s by default; whole dialogs on a loaded two-core machine can take longer.
configure({ asyncUtilTimeout: 5000 });
