import { useState, type ReactNode } from "react";

/**
 * Renders a dialog from the first time it opens, and from then on as before: a closed dialog shows
 * nothing, and the window's first drawing then builds none of the dialogs nobody has opened yet.
 */
export function OnceOpened({ open, children }: { open: boolean; children: ReactNode }) {
  const [opened, setOpened] = useState(open);
  if (open && !opened) setOpened(true);
  return open || opened ? children : null;
}
