import { useState, type ReactNode } from "react";
import { AnimatePresence, m } from "framer-motion";
import { cn } from "../kit";

const HIDDEN = { height: 0, opacity: 0 };
const SHOWN = { height: "auto", opacity: 1 };
const TRANSITION = { duration: 0.2 };

export interface CollapseProps {
  open: boolean;
  className?: string;
  children: ReactNode;
  "data-testid"?: string;
}

/**
 * A block that folds open and shut; it is not mounted while shut. Until it first opens nothing is
 * mounted at all: every card holds one, and most are never opened.
 */
export function Collapse({ open, className, children, ...rest }: CollapseProps) {
  const [openAtMount] = useState(open);
  const [used, setUsed] = useState(open);
  if (open && !used) setUsed(true);
  if (!used) return null;
  return (
    // Opened after mount, the block folds open as it would have with the presence already there.
    <AnimatePresence initial={!openAtMount}>
      {open && (
        <m.div
          initial={HIDDEN}
          animate={SHOWN}
          exit={HIDDEN}
          transition={TRANSITION}
          className={cn("overflow-hidden", className)}
          {...rest}
        >
          {children}
        </m.div>
      )}
    </AnimatePresence>
  );
}
