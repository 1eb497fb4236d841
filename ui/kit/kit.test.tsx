import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { cleanup, act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { enUS } from "date-fns/locale/en-US";
import { es } from "date-fns/locale/es";
import * as React from "react";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogTitle,
  Button,
  Calendar,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogTitle,
  OnceOpened,
  Progress,
  SearchInput,
  applyFontSize,
  applyTheme,
  cn,
} from "./index";

beforeAll(() => {
  // jsdom lacks these; Radix Select and the dialogs' pointer handling call them.
  const proto = Element.prototype as unknown as Record<string, unknown>;
  for (const name of ["hasPointerCapture", "releasePointerCapture", "scrollIntoView"])
    proto[name] ??= () => false;
});

afterEach(() => {
  cleanup();
  document.documentElement.className = "";
});

describe("cn", () => {
  it.each([
    [["h-8 px-3", "h-11"], "px-3 h-11"],
    [["p-2", false, null, undefined, "", 0, "m-1"], "p-2 m-1"],
    [["a", ["b", ["c"]], { d: true, e: false }], "a b c d"],
    [["text-sm text-red-500", "text-blue-500"], "text-sm text-blue-500"],
    [["hover:bg-accent bg-primary", "hover:bg-primary/90"], "bg-primary hover:bg-primary/90"],
  ])("%j gives %s", (parts, expected) => {
    expect(cn(...parts)).toBe(expected);
  });
});

describe("Button", () => {
  it("lets a caller's class win over its size", () => {
    render(
      <Button size="sm" className="h-11">
        x
      </Button>,
    );
    const button = screen.getByRole("button");
    expect(button.className).toContain("h-11");
    expect(button.className).not.toContain("h-8");
  });

  it("with asChild renders its child element with the button's classes", () => {
    render(
      <Button asChild variant="outline">
        <a href="https://example.test/issues/1">open</a>
      </Button>,
    );
    const link = screen.getByRole("link");
    expect(link.className).toContain("border-input");
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("adds no variant classes for an unknown variant but keeps base and size", () => {
    // @ts-expect-error an unknown variant is tolerated at run time
    render(<Button variant="nope">x</Button>);
    const cls = screen.getByRole("button").className;
    expect(cls).toContain("inline-flex");
    expect(cls).toContain("h-9");
    expect(cls).not.toContain("bg-primary");
  });

  it("forwards its ref", () => {
    const ref = React.createRef<HTMLButtonElement>();
    render(<Button ref={ref}>x</Button>);
    expect(ref.current).toBeInstanceOf(HTMLButtonElement);
  });
});

describe("Progress", () => {
  it.each([
    [undefined, "translateX(-100%)"],
    [0, "translateX(-100%)"],
    [25, "translateX(-75%)"],
    [100, "translateX(-0%)"],
  ])("value %s shifts the indicator by %s", (value, transform) => {
    render(<Progress value={value} indicatorClassName="extra" />);
    const indicator = screen.getByRole("progressbar").firstElementChild as HTMLElement;
    expect(indicator.style.transform).toBe(transform);
    expect(indicator.className).toContain("extra");
  });
});

describe("Calendar", () => {
  it("offers the 21 years around the shown month and moves to the chosen year", async () => {
    const user = userEvent.setup();
    render(<Calendar mode="single" defaultMonth={new Date(2026, 11, 1)} />);
    expect(screen.getByText("diciembre")).toBeInTheDocument();
    await user.click(screen.getByRole("combobox"));
    const options = screen.getAllByRole("option").map((o) => o.textContent);
    expect(options).toEqual(Array.from({ length: 21 }, (_, i) => String(2016 + i)));
    await user.click(screen.getByRole("option", { name: "2030" }));
    await waitFor(() => expect(screen.getByRole("combobox")).toHaveTextContent("2030"));
    expect(screen.getByText("diciembre")).toBeInTheDocument();
    expect(screen.getByRole("grid")).toHaveAccessibleName(/diciembre 2030/i);
  });

  it.each([
    [enUS, "December", /^Su/],
    [es, "diciembre", /^lu/],
  ])("follows the locale it is given", (locale, month, firstWeekday) => {
    const { container } = render(
      <Calendar mode="single" defaultMonth={new Date(2026, 11, 1)} locale={locale} />,
    );
    expect(screen.getByText(month)).toBeInTheDocument();
    const headers = container.querySelectorAll("thead th");
    expect(headers).toHaveLength(7);
    expect(headers[0].textContent).toMatch(firstWeekday);
  });

  it("shows the days of neighbouring months by default", () => {
    const { container } = render(<Calendar mode="single" defaultMonth={new Date(2026, 11, 1)} />);
    expect(container.querySelectorAll("[data-outside]").length).toBeGreaterThan(0);
  });
});

describe("dialogs", () => {
  function Toast() {
    return (
      <div data-sonner-toast="">
        <button>toast action</button>
      </div>
    );
  }

  /** A dialog that starts open and closes when the user asks it to. */
  function OpenDialog() {
    const [open, setOpen] = React.useState(true);
    return (
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogContent>
          <DialogTitle>Title</DialogTitle>
          <DialogDescription>Body</DialogDescription>
        </DialogContent>
      </Dialog>
    );
  }

  it("a dialog closes with its X button", async () => {
    const user = userEvent.setup();
    render(<OpenDialog />);
    await user.click(screen.getByRole("button", { name: "Cerrar" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("a dialog stays open when the pointer goes down on a toast, closes on other outside presses", async () => {
    // The modal dialog turns pointer events off outside it; the toast host turns them back on for toasts.
    const user = userEvent.setup({ pointerEventsCheck: 0 });
    render(
      <>
        <Toast />
        <p>outside</p>
        <OpenDialog />
      </>,
    );
    // The outside-press listener is attached on the next tick after opening.
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    await user.click(screen.getByText("toast action"));
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    await user.click(screen.getByText("outside"));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("an alert dialog has no close button, only its action and cancel", () => {
    render(
      <AlertDialog open>
        <AlertDialogContent>
          <AlertDialogTitle>Sure?</AlertDialogTitle>
          <AlertDialogDescription>Gone for good.</AlertDialogDescription>
          <AlertDialogCancel>No</AlertDialogCancel>
          <AlertDialogAction>Yes</AlertDialogAction>
        </AlertDialogContent>
      </AlertDialog>,
    );
    const dialog = screen.getByRole("alertdialog");
    expect(within(dialog).queryByRole("button", { name: "Cerrar" })).toBeNull();
    expect(within(dialog).getByRole("button", { name: "Yes" }).className).toContain("bg-primary");
    expect(within(dialog).getByRole("button", { name: "No" }).className).toContain("border-input");
  });
});

describe("html classes", () => {
  it.each([
    ["xl", "font-xl"],
    ["small", "font-small"],
    ["bogus", "font-bogus"],
  ])("font size %s leaves exactly %s", (size, cls) => {
    const root = document.documentElement;
    root.classList.add("font-large", "keep");
    applyFontSize(size);
    expect([...root.classList].sort()).toEqual([cls, "keep"].sort());
  });

  it("an empty font size changes nothing", () => {
    document.documentElement.classList.add("font-large");
    applyFontSize("");
    expect(document.documentElement.className).toBe("font-large");
  });

  it.each([
    ["dark", true],
    ["light", false],
    [undefined, false],
    ["Dark", false],
  ])("theme %s gives dark %s", (theme, dark) => {
    act(() => applyTheme(theme));
    expect(document.documentElement.classList.contains("dark")).toBe(dark);
  });
});

describe("SearchInput", () => {
  function Controlled({ busy = false, clearLabel }: { busy?: boolean; clearLabel?: string }) {
    const [text, setText] = React.useState("");
    return (
      <SearchInput
        value={text}
        onValueChange={setText}
        busy={busy}
        clearLabel={clearLabel}
        placeholder="Find"
      />
    );
  }

  it("reports each change and empties the box from its clear button, named as given", async () => {
    const user = userEvent.setup();
    render(<Controlled clearLabel="Close" />);
    const box = screen.getByPlaceholderText("Find");
    expect(screen.queryByRole("button", { name: "Close" })).toBeNull();
    await user.type(box, "ab");
    expect(box).toHaveValue("ab");
    await user.click(screen.getByRole("button", { name: "Close" }));
    expect(box).toHaveValue("");
  });

  it("shows the spinner instead of the clear button while busy", () => {
    render(<Controlled busy clearLabel="Close" />);
    expect(screen.getByTestId("search-spinner")).toBeInTheDocument();
    expect(screen.queryByRole("button")).toBeNull();
  });
});

describe("OnceOpened", () => {
  it("renders nothing until first opened, and keeps what it rendered once closed again", () => {
    const Probe = () => {
      const [count] = React.useState(() => Math.random());
      return <p data-testid="probe">{count}</p>;
    };
    const view = (open: boolean) => (
      <OnceOpened open={open}>
        <Probe />
      </OnceOpened>
    );
    const { rerender } = render(view(false));
    expect(screen.queryByTestId("probe")).toBeNull();
    rerender(view(true));
    const first = screen.getByTestId("probe").textContent;
    // Closed again, the dialog stays mounted with its state, so it can animate out and reopen as it was.
    rerender(view(false));
    expect(screen.getByTestId("probe").textContent).toBe(first);
  });
});
