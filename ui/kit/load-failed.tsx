import { AlertCircle, RotateCw } from "lucide-react";
import { Button } from "./button";

export interface LoadFailedProps {
  /** What could not be loaded. */
  title: string;
  /** Why, when it is known. */
  message?: string;
  retryLabel: string;
  onRetry: () => void;
  "data-testid"?: string;
}

/** A load that failed: what, why, and a way to load it again. */
export function LoadFailed({ title, message, retryLabel, onRetry, "data-testid": testId }: LoadFailedProps) {
  return (
    <div
      role="alert"
      className="flex flex-wrap items-center gap-x-3 gap-y-2 rounded-lg border border-destructive/40 bg-destructive/10 px-4 py-3 text-sm"
      data-testid={testId}
    >
      <AlertCircle className="size-5 shrink-0 text-destructive-text" aria-hidden />
      <div className="flex min-w-0 flex-1 flex-col">
        <p className="font-semibold text-destructive-text">{title}</p>
        {message && <p className="text-foreground">{message}</p>}
      </div>
      <Button size="sm" variant="outline" onClick={onRetry}>
        <RotateCw />
        {retryLabel}
      </Button>
    </div>
  );
}
