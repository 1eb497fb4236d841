import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import { Toaster, toast } from "./toaster";

afterEach(cleanup);

describe("the toast host", () => {
  it("is not built with the first drawing, and a toast made before it is shown once it is", async () => {
    render(<Toaster />);
    expect(document.querySelector("[data-sonner-toaster]")).toBeNull();
    act(() => {
      toast.success("Guardado");
    });
    expect(await screen.findByText("Guardado")).toBeTruthy();
    expect(document.querySelector("[data-sonner-toaster]")).not.toBeNull();
  });
});
