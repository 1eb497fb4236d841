import type { ReactNode } from "react";
import { AnimatePresence, motion } from "framer-motion";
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

/** A block that folds open and shut; it is not mounted while shut. */
export function Collapse({ open, className, children, ...rest }: CollapseProps) {
  return (
    <AnimatePresence initial={false}>
      {open && (
        <motion.div
          initial={HIDDEN}
          animate={SHOWN}
          exit={HIDDEN}
          transition={TRANSITION}
          className={cn("overflow-hidden", className)}
          {...rest}
        >
          {children}
        </motion.div>
      )}
    </AnimatePresence>
  );
}
