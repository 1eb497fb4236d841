import { useState } from "react";

// Pieces the dialog and the alert dialog share, so both panels stay identical.

export const overlayClasses =
  "fixed inset-0 z-50 bg-black/80 data-[state=open]:animate-in data-[state=closed]:animate-out data-[state=closed]:fade-out-0 data-[state=open]:fade-in-0";

export const panelClasses =
  "fixed left-[50%] top-[50%] z-50 grid w-full max-w-lg translate-x-[-50%] translate-y-[-50%] gap-4 border bg-background p-6 shadow-lg duration-200 sm:rounded-lg data-[state=open]:animate-in data-[state=closed]:animate-out data-[state=closed]:fade-out-0 data-[state=open]:fade-in-0 data-[state=closed]:zoom-out-95 data-[state=open]:zoom-in-95 data-[state=closed]:slide-out-to-left-1/2 data-[state=closed]:slide-out-to-top-[48%] data-[state=open]:slide-in-from-left-1/2 data-[state=open]:slide-in-from-top-[48%]";

export const headerClasses = "flex flex-col space-y-1.5 text-center sm:text-left";
export const footerClasses = "flex flex-col-reverse sm:flex-row sm:justify-end sm:space-x-2";

/** True when an outside interaction happened on a toast: dialogs stay open for those. */
export function isInsideToast(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest("[data-sonner-toast]") !== null;
}

/** Wraps a caller's outside-interaction handler so a toast never dismisses the dialog. */
export function keepOpenOnToast<E extends { target: EventTarget | null; preventDefault(): void }>(
  handler: ((event: E) => void) | undefined,
): (event: E) => void {
  return (event) => {
    if (isInsideToast(event.target)) event.preventDefault();
    handler?.(event);
  };
}

/**
 * Gives focus back to what the user was on when the dialog opened, also when the opener was not a
 * dialog trigger (a button that sets the open state, a menu entry). Call it in the content, which
 * mounts on every opening.
 */
export function useReturnFocus(handler: ((event: Event) => void) | undefined): (event: Event) => void {
  const [opener] = useState(() => (typeof document === "undefined" ? null : document.activeElement));
  return (event) => {
    handler?.(event);
    if (event.defaultPrevented) return;
    if (opener instanceof HTMLElement && opener !== document.body && opener.isConnected) {
      event.preventDefault();
      opener.focus();
    }
  };
}
