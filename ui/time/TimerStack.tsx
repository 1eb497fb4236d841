// The floating round button with the number of timers, and the popover list of their cards,
// reorderable by dragging them up and down.
import { useCallback, useMemo } from "react";
import { Clock } from "lucide-react";
import type { TFunction } from "i18next";
import {
  DndContext,
  KeyboardSensor,
  PointerSensor,
  closestCenter,
  useSensor,
  useSensors,
  type DragEndEvent,
  type UniqueIdentifier,
} from "@dnd-kit/core";
import {
  SortableContext,
  arrayMove,
  sortableKeyboardCoordinates,
  useSortable,
  verticalListSortingStrategy,
} from "@dnd-kit/sortable";
import { restrictToVerticalAxis } from "./dragAxis";
import { Popover, PopoverContent, PopoverTrigger, useSortableAccessibility, useSortableRole } from "../kit";
import { TimerCard, type TimerCardProps } from "./TimerCard";
import type { TimerRecord } from "./timerLogic";

type CardCallbacks = Omit<TimerCardProps, "timer" | "handleRef" | "handleProps">;

export interface TimerStackProps extends CardCallbacks {
  timers: TimerRecord[];
  onReorder: (timers: TimerRecord[]) => void;
}

// The list stays open under the confirmations and the stop dialog that its buttons open.
function keepOpenUnderDialogs(event: Event) {
  const target = event.target as Element | null;
  if (target?.closest?.('[role="dialog"], [role="alertdialog"]')) event.preventDefault();
}

const DRAG_SHADOW = "0px 5px 15px rgba(0,0,0,0.2)";

function SortableTimerCard(props: CardCallbacks & { timer: TimerRecord }) {
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging } =
    useSortable({ id: props.timer.task.id, attributes: { roleDescription: useSortableRole() } });
  const scale = isDragging ? 1.05 : 1;
  return (
    <div
      ref={setNodeRef}
      style={{
        transform: `translate3d(${transform?.x ?? 0}px, ${transform?.y ?? 0}px, 0) scale(${scale})`,
        transition,
        boxShadow: isDragging ? DRAG_SHADOW : undefined,
        zIndex: isDragging ? 1 : undefined,
        position: "relative",
        borderRadius: "0.75rem",
      }}
    >
      <TimerCard {...props} handleRef={setActivatorNodeRef} handleProps={{ ...attributes, ...listeners }} />
    </div>
  );
}

export function TimerStack({ timers, onReorder, t, ...callbacks }: TimerStackProps & { t: TFunction }) {
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 4 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );
  const anyRunning = timers.some((timer) => !timer.isPaused);
  const ids = useMemo(() => timers.map((timer) => timer.task.id), [timers]);
  const labelOf = useCallback(
    (id: UniqueIdentifier) => timers.find((timer) => timer.task.id === id)?.task.subject ?? `#${id}`,
    [timers],
  );
  const accessibility = useSortableAccessibility(ids, labelOf);

  const dragEnd = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    onReorder(arrayMove(timers, ids.indexOf(Number(active.id)), ids.indexOf(Number(over.id))));
  };

  return (
    <Popover>
      <PopoverTrigger asChild>
        <button
          type="button"
          aria-label={`${t("time_aria.timers")} ${timers.length}`}
          data-testid="timer-stack-button"
          className="relative flex size-12 cursor-pointer items-center justify-center rounded-full bg-blue-600 text-white shadow-lg transition-transform hover:scale-110 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2 active:scale-90"
        >
          <Clock className="size-6" aria-hidden />
          <span
            aria-hidden
            className="absolute -top-1 -right-1 flex size-5 items-center justify-center rounded-full border-2 border-background bg-primary text-[10px] font-bold text-primary-foreground"
            data-testid="timer-count"
          >
            {timers.length}
          </span>
          {anyRunning && (
            <span
              aria-hidden
              data-testid="timer-running-dot"
              className="absolute -top-0.5 right-4 size-3 animate-pulse-brief rounded-full border-2 border-background bg-green-500"
            />
          )}
        </button>
      </PopoverTrigger>
      <PopoverContent
        side="top"
        align="end"
        className="w-auto border-0 bg-transparent p-0 shadow-none"
        data-testid="timer-stack"
        aria-label={t("time_aria.timers")}
        onInteractOutside={keepOpenUnderDialogs}
        // A closing dialog hands focus back through the page, which must not close the list.
        onFocusOutside={(event) => event.preventDefault()}
      >
        <DndContext
          sensors={sensors}
          accessibility={accessibility}
          collisionDetection={closestCenter}
          modifiers={[restrictToVerticalAxis]}
          onDragEnd={dragEnd}
        >
          <SortableContext items={ids} strategy={verticalListSortingStrategy}>
            <div className="flex flex-col items-end gap-2">
              {timers.map((timer) => (
                <SortableTimerCard key={timer.task.id} timer={timer} t={t} {...callbacks} />
              ))}
            </div>
          </SortableContext>
        </DndContext>
      </PopoverContent>
    </Popover>
  );
}
