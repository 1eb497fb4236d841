import { cn } from "../kit";

/** A description or note as typed: line breaks and runs of spaces kept, no markup interpreted. */
export function NotesText({ text, className }: { text: string; className?: string }) {
  return <div className={cn("whitespace-pre-wrap break-words", className)}>{text}</div>;
}
