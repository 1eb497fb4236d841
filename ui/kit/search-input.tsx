import * as React from "react";
import { Loader2, Search, X } from "lucide-react";
import { cn } from "./cn";
import { Input } from "./input";

export interface SearchInputProps extends Omit<
  React.InputHTMLAttributes<HTMLInputElement>,
  "value" | "onChange" | "type"
> {
  value: string;
  onValueChange: (value: string) => void;
  /** Shows a spinner at the end while a search is under way. */
  busy?: boolean;
  /** The accessible name of a button at the end that empties the box; no button without it. */
  clearLabel?: string;
  /** Classes of the wrapper (width, placement); `className` goes to the input. */
  wrapperClassName?: string;
}

/** A text box with a magnifier at the start and, at the end, a spinner while busy or a clear button. */
export const SearchInput = React.forwardRef<HTMLInputElement, SearchInputProps>(
  ({ value, onValueChange, busy = false, clearLabel, wrapperClassName, className, ...props }, ref) => (
    <div className={cn("relative", wrapperClassName)}>
      <Search className="pointer-events-none absolute top-1/2 left-3 size-4 -translate-y-1/2 text-muted-foreground" />
      <Input
        ref={ref}
        type="text"
        value={value}
        onChange={(event) => onValueChange(event.target.value)}
        className={cn("pl-9", (busy || clearLabel) && "pr-9", className)}
        {...props}
      />
      {busy ? (
        <Loader2
          className="absolute top-1/2 right-3 size-4 -translate-y-1/2 animate-spin text-primary"
          data-testid="search-spinner"
        />
      ) : (
        clearLabel &&
        value !== "" && (
          <button
            type="button"
            aria-label={clearLabel}
            onClick={() => onValueChange("")}
            className="absolute top-1/2 right-2 flex size-6 -translate-y-1/2 items-center justify-center rounded-md text-muted-foreground hover:bg-accent hover:text-accent-foreground"
          >
            <X className="size-4" />
          </button>
        )
      )}
    </div>
  ),
);
SearchInput.displayName = "SearchInput";
