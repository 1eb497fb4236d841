import * as React from "react";
import { cn } from "./cn";

export interface ProgressProps extends React.HTMLAttributes<HTMLDivElement> {
  /** Percentage from 0 to 100; absent counts as 0. */
  value?: number | null;
  max?: number;
  indicatorClassName?: string;
}

// A determinate progress bar with the same ARIA and data attributes a Radix Progress root exposes.
export const Progress = React.forwardRef<HTMLDivElement, ProgressProps>(
  ({ className, value, max = 100, indicatorClassName, ...props }, ref) => {
    const known = typeof value === "number" && Number.isFinite(value);
    const clamped = known ? Math.min(Math.max(value, 0), max) : 0;
    const state = !known ? "indeterminate" : clamped >= max ? "complete" : "loading";
    return (
      <div
        ref={ref}
        role="progressbar"
        aria-valuemin={0}
        aria-valuemax={max}
        aria-valuenow={known ? clamped : undefined}
        data-state={state}
        data-value={known ? clamped : undefined}
        data-max={max}
        className={cn("relative h-2 w-full overflow-hidden rounded-full bg-primary/20", className)}
        {...props}
      >
        <div
          data-state={state}
          className={cn("h-full w-full flex-1 bg-primary transition-all", indicatorClassName)}
          style={{ transform: `translateX(-${100 - (clamped / max) * 100}%)` }}
        />
      </div>
    );
  },
);
Progress.displayName = "Progress";
