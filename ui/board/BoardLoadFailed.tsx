import { AlertCircle, RotateCw } from "lucide-react";
import { useTranslation } from "../i18n";
import { Button } from "../kit";

/** The board could not be read: why, and a way to load it again. */
export function BoardLoadFailed({ message, onRetry }: { message: string; onRetry: () => void }) {
  const { t } = useTranslation();
  return (
    <div
      role="alert"
      className="flex flex-wrap items-center gap-x-3 gap-y-2 rounded-lg border border-destructive/40 bg-destructive/10 px-4 py-3 text-sm"
      data-testid="board-error"
    >
      <AlertCircle className="size-5 shrink-0 text-destructive dark:text-red-400" aria-hidden />
      <div className="flex min-w-0 flex-1 flex-col">
        {/* The dark theme's destructive colour is a background shade, too dark to read as text. */}
        <p className="font-semibold text-destructive dark:text-red-400">{t("a11y_board.board_failed")}</p>
        <p className="text-foreground">{message}</p>
      </div>
      <Button size="sm" variant="outline" onClick={onRetry} data-testid="board-retry">
        <RotateCw />
        {t("a11y_board.retry")}
      </Button>
    </div>
  );
}
