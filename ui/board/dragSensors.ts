import {
  KeyboardSensor,
  PointerSensor,
  closestCorners,
  useSensor,
  useSensors,
  type CollisionDetection,
  type KeyboardCoordinateGetter,
} from "@dnd-kit/core";
import { sortableKeyboardCoordinates } from "@dnd-kit/sortable";

// The sensors' options keep their identity: new ones would give the drag context new activators on
// every render of the board, and every card would render again with it.
const POINTER_OPTIONS = { activationConstraint: { distance: 5 } };

/** Pointer drags start after a few pixels, so a click stays a click; the keyboard moves sortables. */
export function useDragSensors() {
  return useSensors(useSensor(PointerSensor, POINTER_OPTIONS), useSensor(KeyboardSensor, KEYBOARD_OPTIONS));
}

/**
 * Left and right take a dragged card to the next column in that direction, to the top of its list.
 * The sortable default picks the nearest item to that side, which in a column of cards is often the
 * card below the dragged one: the card then only moved within its own column. Up and down, and lists
 * without columns, keep the default.
 */
export const columnKeyboardCoordinates: KeyboardCoordinateGetter = (event, args) => {
  const right = event.code === "ArrowRight";
  if (!right && event.code !== "ArrowLeft") return sortableKeyboardCoordinates(event, args);
  const { collisionRect, droppableRects, droppableContainers } = args.context;
  if (!collisionRect) return undefined;
  const centre = collisionRect.left + collisionRect.width / 2;
  let best: { left: number; top: number; width: number } | null = null;
  let columns = 0;
  for (const container of droppableContainers.getEnabled()) {
    if ((container.data.current as { type?: string } | undefined)?.type !== "Column") continue;
    columns += 1;
    const rect = droppableRects.get(container.id);
    if (!rect) continue;
    const beyond = right ? rect.left > centre : rect.left + rect.width < centre;
    const nearer = best === null || (right ? rect.left < best.left : rect.left > best.left);
    if (beyond && nearer) best = rect;
  }
  if (columns === 0) return sortableKeyboardCoordinates(event, args);
  if (best === null) return undefined;
  event.preventDefault();
  return { x: best.left + (best.width - collisionRect.width) / 2, y: best.top };
};

const KEYBOARD_OPTIONS = { coordinateGetter: columnKeyboardCoordinates };

/**
 * The closest-corners rule, column first: the nearest column, then the nearest of that column and its
 * own cards. A column's corners span its height, so the nearest column is the one the dragged card is
 * over or beside, where the nearest card lies too. Each rectangle read asks the scroll containers for
 * their offsets, and a drag runs this on every pointer move: comparing a column's cards instead of the
 * whole board's keeps that short. Targets outside any column (other lists) fall back to the plain rule.
 */
export const columnFirstCorners: CollisionDetection = (args) => {
  const columns = args.droppableContainers.filter((c) => dataOf(c.data.current).type === "Column");
  if (columns.length === 0) return closestCorners(args);
  const nearest = closestCorners({ ...args, droppableContainers: columns })[0];
  if (!nearest) return [];
  const inColumn = args.droppableContainers.filter(
    (c) => c.id === nearest.id || dataOf(c.data.current).sortable?.containerId === nearest.id,
  );
  return closestCorners({ ...args, droppableContainers: inColumn });
};

interface TargetData {
  type?: string;
  sortable?: { containerId?: unknown };
}

function dataOf(data: TargetData | undefined): TargetData {
  return data ?? {};
}
