import { cleanup, render, screen, waitFor } from "@testing-library/react";
import { MotionGlobalConfig } from "framer-motion";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { Collapse } from "./Collapse";

afterEach(cleanup);
beforeAll(() => {
  MotionGlobalConfig.skipAnimations = true;
});

const block = (open: boolean) => (
  <Collapse open={open} data-testid="block">
    <p>inside</p>
  </Collapse>
);

describe("Collapse", () => {
  it("mounts nothing until first opened, then folds open and shut as often as asked", async () => {
    const { container, rerender } = render(block(false));
    expect(container).toBeEmptyDOMElement();

    rerender(block(true));
    expect(screen.getByTestId("block")).toHaveTextContent("inside");

    rerender(block(false));
    await waitFor(() => expect(screen.queryByTestId("block")).toBeNull());

    rerender(block(true));
    expect(screen.getByTestId("block")).toHaveTextContent("inside");
  });

  it("shows a block opened at mount at once", () => {
    render(block(true));
    expect(screen.getByTestId("block")).toHaveTextContent("inside");
  });
});
