import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { i18n } from "../i18n";
import { ConfirmDialog, type ConfirmDialogProps } from "./ConfirmDialog";

function renderConfirm(props: Partial<ConfirmDialogProps> = {}) {
  const onOpenChange = vi.fn<(open: boolean) => void>();
  const onConfirm = vi.fn();
  render(
    <ConfirmDialog
      open
      onOpenChange={onOpenChange}
      onConfirm={onConfirm}
      title="Delete task?"
      description="It goes for good."
      {...props}
    />,
  );
  return { onOpenChange, onConfirm, user: userEvent.setup() };
}

beforeEach(async () => {
  await i18n.changeLanguage("en");
});

afterEach(() => cleanup());

describe("ConfirmDialog", () => {
  it("shows its texts and labels the buttons from the catalogue when none are given", () => {
    renderConfirm();
    const dialog = screen.getByRole("alertdialog", { name: "Delete task?" });
    expect(dialog).toHaveAccessibleDescription("It goes for good.");
    expect(screen.getByTestId("confirm-action")).toHaveTextContent("Save");
    expect(screen.getByTestId("confirm-cancel")).toHaveTextContent("Cancel");
  });

  it("uses the caller's labels", () => {
    renderConfirm({ confirmText: "Yes, delete", cancelText: "No, go back" });
    expect(screen.getByRole("button", { name: "Yes, delete" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "No, go back" })).toBeInTheDocument();
  });

  it("confirms before closing", async () => {
    const { onOpenChange, onConfirm, user } = renderConfirm();
    const order: string[] = [];
    onConfirm.mockImplementation(() => order.push("confirm"));
    onOpenChange.mockImplementation((open) => order.push(`open:${open}`));
    await user.click(screen.getByTestId("confirm-action"));
    expect(order).toEqual(["confirm", "open:false"]);
  });

  it.each([
    [
      "the cancel button",
      async (user: ReturnType<typeof userEvent.setup>) => {
        await user.click(screen.getByTestId("confirm-cancel"));
      },
    ],
    [
      "Escape",
      async (user: ReturnType<typeof userEvent.setup>) => {
        await user.keyboard("{Escape}");
      },
    ],
  ])("%s closes without confirming", async (_name, act) => {
    const { onOpenChange, onConfirm, user } = renderConfirm();
    await act(user);
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(onConfirm).not.toHaveBeenCalled();
  });

  it("stays open on a press outside", async () => {
    const { onOpenChange, onConfirm } = renderConfirm();
    // The outside-press listener is attached on the next tick after opening.
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    fireEvent.pointerDown(document.body);
    fireEvent.click(document.body);
    expect(onOpenChange).not.toHaveBeenCalled();
    expect(onConfirm).not.toHaveBeenCalled();
    expect(screen.getByRole("alertdialog")).toBeInTheDocument();
  });

  it.each([
    ["default", "bg-primary", "bg-primary/10"],
    ["warning", "bg-primary", "bg-primary/10"],
    ["destructive", "bg-destructive", "bg-destructive/10"],
  ] as const)("paints the %s variant with %s", (variant, buttonClass, iconClass) => {
    renderConfirm({ variant });
    const action = screen.getByTestId("confirm-action");
    expect(action.className.split(" ")).toContain(buttonClass);
    expect(action.className).not.toContain(buttonClass === "bg-primary" ? "bg-destructive" : "bg-primary ");
    expect(screen.getByTestId("confirm-icon").parentElement!.className).toContain(iconClass);
  });

  it("gives warning exactly the default face", () => {
    renderConfirm({ variant: "default" });
    const base = screen.getByTestId("confirm-action").className;
    cleanup();
    renderConfirm({ variant: "warning" });
    expect(screen.getByTestId("confirm-action").className).toBe(base);
  });
});
