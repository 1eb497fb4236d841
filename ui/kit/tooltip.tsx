import * as React from "react";
import * as TooltipPrimitive from "@radix-ui/react-tooltip";
import { cn } from "./cn";

export const TooltipProvider = TooltipPrimitive.Provider;
export const Tooltip = TooltipPrimitive.Root;
export const TooltipTrigger = TooltipPrimitive.Trigger;

export const TooltipContent = React.forwardRef<
  React.ComponentRef<typeof TooltipPrimitive.Content>,
  React.ComponentPropsWithoutRef<typeof TooltipPrimitive.Content>
>(({ className, sideOffset = 4, ...props }, ref) => (
  <TooltipPrimitive.Portal>
    <TooltipPrimitive.Content
      ref={ref}
      sideOffset={sideOffset}
      className={cn(
        "z-50 overflow-hidden rounded-md bg-primary px-3 py-1.5 text-xs text-primary-foreground animate-in fade-in-0 zoom-in-95 data-[state=closed]:animate-out data-[state=closed]:fade-out-0 data-[state=closed]:zoom-out-95 data-[side=bottom]:slide-in-from-top-2 data-[side=left]:slide-in-from-right-2 data-[side=right]:slide-in-from-left-2 data-[side=top]:slide-in-from-bottom-2",
        className,
      )}
      {...props}
    />
  </TooltipPrimitive.Portal>
));
TooltipContent.displayName = TooltipPrimitive.Content.displayName;

const stop = (event: React.SyntheticEvent) => event.stopPropagation();

// Focus that comes with a press is the pointer's, and opens no tooltip (as Radix's own trigger does).
let pressed = false;
if (typeof document !== "undefined") {
  for (const [type, down] of [
    ["pointerdown", true],
    ["pointerup", false],
    ["pointercancel", false],
  ] as const)
    document.addEventListener(type, () => (pressed = down), true);
}

type TriggerProps = {
  className?: string;
  children?: React.ReactNode;
  onFocus?: React.FocusEventHandler;
  onBlur?: React.FocusEventHandler;
  onClick?: React.MouseEventHandler;
};

/**
 * A tooltip whose machinery mounts only once `on` holds (its card pointed at or focused); until then
 * the trigger is drawn bare. The trigger element itself is never replaced (a swap would lose focus, or
 * a click already under way): the tooltip's own trigger is an overlay inside it, which takes the
 * pointer's cues, while focus, blur, a click and the description are handled on the element. `svg`:
 * the trigger is an icon, so the overlay is a rectangle of its own.
 */
export function LazyTooltip({
  on,
  content,
  svg = false,
  children,
}: {
  on: boolean;
  content: React.ReactNode;
  svg?: boolean;
  children: React.ReactElement<TriggerProps>;
}) {
  const [open, setOpen] = React.useState(false);
  const id = React.useId();
  const overlayRef = React.useRef<Element>(null);
  // Mounted by the very focus that lands on the trigger: open as that focus would have.
  React.useLayoutEffect(() => {
    const host = overlayRef.current?.parentElement;
    if (on && host && document.activeElement === host && !pressed) setOpen(true);
  }, [on]);
  if (!on) return children;
  const own = children.props;
  const overlay = svg ? (
    <rect
      ref={overlayRef as React.RefObject<SVGRectElement>}
      width="100%"
      height="100%"
      fill="none"
      stroke="none"
      pointerEvents="all"
      aria-hidden
    />
  ) : (
    <span ref={overlayRef as React.RefObject<HTMLSpanElement>} aria-hidden className="absolute inset-0" />
  );
  return React.cloneElement(
    children,
    {
      className: svg ? own.className : cn(own.className, "relative"),
      "aria-describedby": open ? id : undefined,
      onFocus: (event: React.FocusEvent) => {
        if (!pressed) setOpen(true);
        own.onFocus?.(event);
      },
      onBlur: (event: React.FocusEvent) => {
        setOpen(false);
        own.onBlur?.(event);
      },
      onClick: (event: React.MouseEvent) => {
        setOpen(false);
        own.onClick?.(event);
      },
    } as Partial<TriggerProps>,
    own.children,
    <Tooltip key="tooltip" open={open} onOpenChange={setOpen}>
      <TooltipTrigger asChild>{overlay}</TooltipTrigger>
      <TooltipContent id={id} onClick={stop} onPointerDown={stop}>
        {content}
      </TooltipContent>
    </Tooltip>,
  );
}
