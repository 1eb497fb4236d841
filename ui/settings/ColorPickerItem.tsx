import { memo, useEffect, useRef, useState } from "react";
import type { NameId } from "../data/useRedmine";

const FALLBACK_COLOR = "#3b82f6";
export const COLOR_SAVE_DELAY_MS = 300;

interface ColorPickerItemProps {
  priority: NameId;
  initialColor?: string;
  onSave: (priorityId: number, color: string) => void;
}

// The native chooser reports every intermediate colour while the user drags in it; only the colour
// the user settles on is stored. The pending save is deliberately not cancelled on unmount, so a
// change made just before the dialog closes is still kept.
export const ColorPickerItem = memo(function ColorPickerItem({
  priority,
  initialColor,
  onSave,
}: ColorPickerItemProps) {
  const [color, setColor] = useState(initialColor ?? FALLBACK_COLOR);
  const pending = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    setColor(initialColor ?? FALLBACK_COLOR);
  }, [initialColor]);

  const change = (next: string) => {
    setColor(next);
    if (pending.current !== null) clearTimeout(pending.current);
    pending.current = setTimeout(() => {
      pending.current = null;
      onSave(priority.id, next);
    }, COLOR_SAVE_DELAY_MS);
  };

  return (
    <label className="flex items-center justify-between gap-2 rounded-lg border border-border bg-muted/30 px-3 py-2">
      <span className="max-w-[100px] truncate text-xs font-bold uppercase">{priority.name}</span>
      <input
        type="color"
        value={color}
        onChange={(event) => change(event.target.value)}
        aria-label={priority.name ?? String(priority.id)}
        className="h-7 w-7 shrink-0 cursor-pointer overflow-hidden rounded-full border border-border bg-transparent p-0 [&::-webkit-color-swatch]:rounded-full [&::-webkit-color-swatch]:border-none [&::-webkit-color-swatch-wrapper]:p-0"
      />
    </label>
  );
});
ColorPickerItem.displayName = "ColorPickerItem";
