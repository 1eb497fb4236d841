import type { Modifier } from "@dnd-kit/core";

/** Keeps a dragged timer card on its column: only vertical moves reorder the list. */
export const restrictToVerticalAxis: Modifier = ({ transform }) => ({ ...transform, x: 0 });
