import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { lazyPart } from "./lazy-part";

afterEach(cleanup);

describe("lazyPart", () => {
  it("draws the stand-in until the code arrives, then the part with its props", async () => {
    let arrive!: () => void;
    const arrived = new Promise<void>((resolve) => (arrive = resolve));
    let loads = 0;
    const Part = lazyPart(
      async () => {
        loads += 1;
        await arrived;
        return ({ name }: { name: string }) => <p>hello {name}</p>;
      },
      <p>waiting</p>,
    );
    const { rerender } = render(<Part name="Ana" />);
    expect(screen.getByText("waiting")).toBeInTheDocument();
    arrive();
    expect(await screen.findByText("hello Ana")).toBeInTheDocument();
    rerender(<Part name="Luis" />);
    expect(screen.getByText("hello Luis")).toBeInTheDocument();
    expect(loads).toBe(1);
  });
});
