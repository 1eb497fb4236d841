// The one confirmation prompt: a small alert dialog whose caller owns the open state and decides
// what confirming does.
import { AlertTriangle } from "lucide-react";
import { useTranslation } from "../i18n";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  buttonVariants,
  cn,
} from "../kit";

export interface ConfirmDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onConfirm: () => void;
  title: string;
  description: string;
  confirmText?: string;
  cancelText?: string;
  variant?: "default" | "warning" | "destructive";
}

export function ConfirmDialog({
  open,
  onOpenChange,
  onConfirm,
  title,
  description,
  confirmText,
  cancelText,
  variant = "default",
}: ConfirmDialogProps) {
  const { t } = useTranslation();
  // "warning" deliberately looks like "default": only a destructive action gets the red face.
  const destructive = variant === "destructive";
  return (
    <AlertDialog open={open} onOpenChange={onOpenChange}>
      <AlertDialogContent
        className="rounded-2xl sm:max-w-[400px]"
        data-testid="confirm-dialog"
        data-variant={variant}
      >
        <AlertDialogHeader className="items-center text-center sm:text-center">
          <div
            className={cn(
              "mb-2 flex size-12 items-center justify-center rounded-xl",
              destructive ? "bg-destructive/10 text-destructive" : "bg-primary/10 text-primary",
            )}
            aria-hidden="true"
          >
            <AlertTriangle className="size-6" data-testid="confirm-icon" />
          </div>
          <AlertDialogTitle className="text-xl font-black uppercase tracking-tight">{title}</AlertDialogTitle>
          <AlertDialogDescription className="text-sm font-medium text-muted-foreground">
            {description}
          </AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter className="gap-2 sm:justify-center sm:space-x-0">
          <AlertDialogCancel className="mt-0 uppercase" data-testid="confirm-cancel">
            {cancelText ?? t("common.cancel")}
          </AlertDialogCancel>
          <AlertDialogAction
            className={cn(
              buttonVariants({ variant: destructive ? "destructive" : "default" }),
              "font-black uppercase",
            )}
            data-testid="confirm-action"
            onClick={onConfirm}
          >
            {confirmText ?? t("common.save")}
          </AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
