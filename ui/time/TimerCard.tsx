// One timer of the floating stack: project, subject, the running time and its buttons.
import { useCallback, useEffect, useState, type ReactNode, type Ref } from "react";
import { FolderKanban, Pause, Play, Plus, RotateCcw, Square } from "lucide-react";
import type { TFunction } from "i18next";
import { Tooltip, TooltipContent, TooltipTrigger, cn } from "../kit";
import { elapsedMs, type TimerRecord } from "./timerLogic";

export interface TimerCardProps {
  timer: TimerRecord;
  onPause: (id: number) => void;
  onResume: (id: number) => void;
  onResumeConcurrent: (id: number) => void;
  onStop: (id: number) => void;
  onReset: (id: number) => void;
  formatTime: (seconds: number) => string;
  t: TFunction;
  /** The part of the card a pointer or the keyboard drags to reorder (set by the stack). */
  handleRef?: Ref<HTMLDivElement>;
  handleProps?: Record<string, unknown>;
}

/** Seconds shown by a card: recomputed on every change of the record and each second while it runs. */
function useShownSeconds({ isPaused, currentRunStartTime, accumulatedMs }: TimerRecord): number {
  const compute = useCallback(
    () => Math.floor(elapsedMs({ isPaused, currentRunStartTime, accumulatedMs }, Date.now()) / 1000),
    [isPaused, currentRunStartTime, accumulatedMs],
  );
  const [seconds, setSeconds] = useState(compute);
  const [shownFor, setShownFor] = useState(() => compute);
  if (shownFor !== compute) {
    setShownFor(() => compute);
    setSeconds(compute());
  }
  useEffect(() => {
    if (isPaused) return;
    const handle = setInterval(() => setSeconds(compute()), 1000);
    return () => clearInterval(handle);
  }, [compute, isPaused]);
  return seconds;
}

function IconButton({
  label,
  tooltip,
  className,
  onClick,
  children,
  testId,
}: {
  label: string;
  tooltip?: string;
  className: string;
  onClick: () => void;
  children: ReactNode;
  testId: string;
}) {
  const button = (
    <button
      type="button"
      aria-label={label}
      onClick={onClick}
      data-testid={testId}
      className={cn(
        "flex size-7 shrink-0 cursor-pointer items-center justify-center rounded-md transition-colors focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-white/70 [&_svg]:size-3.5",
        className,
      )}
    >
      {children}
    </button>
  );
  if (!tooltip) return button;
  return (
    <Tooltip>
      <TooltipTrigger asChild>{button}</TooltipTrigger>
      <TooltipContent>{tooltip}</TooltipContent>
    </Tooltip>
  );
}

export function TimerCard({
  timer,
  onPause,
  onResume,
  onResumeConcurrent,
  onStop,
  onReset,
  formatTime,
  t,
  handleRef,
  handleProps,
}: TimerCardProps) {
  const seconds = useShownSeconds(timer);
  const id = timer.task.id;
  const running = !timer.isPaused;
  const projectName = timer.task.project?.name || t("week.without_project");
  return (
    <div
      className="relative flex h-14 w-72 items-center gap-2 overflow-hidden rounded-xl bg-slate-900 pr-2 pl-3 text-white shadow-lg"
      data-testid="timer-card"
      data-task-id={id}
      data-running={running}
    >
      <span
        aria-hidden
        className={cn(
          "absolute inset-y-0 left-0 w-1",
          running ? "animate-pulse-brief bg-blue-500" : "bg-slate-600",
        )}
      />
      <div
        ref={handleRef}
        {...handleProps}
        title={t("time_aria.reorder")}
        className="min-w-0 flex-1 cursor-grab touch-none rounded focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-white/70"
      >
        <div className="flex items-center gap-1 text-[10px] font-semibold tracking-wider text-blue-400 uppercase">
          <FolderKanban aria-hidden className="size-3 shrink-0" />
          <span className="truncate">{projectName}</span>
        </div>
        <p className="truncate text-sm font-bold" title={timer.task.subject}>
          {timer.task.subject}
        </p>
      </div>
      <span
        className={cn(
          "font-mono text-sm font-bold tabular-nums",
          running ? "text-blue-400" : "text-slate-400",
        )}
        data-testid="timer-time"
      >
        {formatTime(seconds)}
      </span>
      <div className="flex items-center gap-0.5">
        {running ? (
          <IconButton
            label={t("time_aria.pause")}
            className="text-slate-300 hover:bg-slate-700"
            onClick={() => onPause(id)}
            testId="timer-pause"
          >
            <Pause />
          </IconButton>
        ) : (
          <>
            <IconButton
              label={t("timer.resume_exclusive")}
              tooltip={t("timer.resume_exclusive")}
              className="text-blue-400 hover:bg-blue-500/20"
              onClick={() => onResume(id)}
              testId="timer-resume"
            >
              <Play className="fill-current" />
            </IconButton>
            <IconButton
              label={t("timer.resume_concurrent")}
              tooltip={t("timer.resume_concurrent")}
              className="text-green-400 hover:bg-green-500/20"
              onClick={() => onResumeConcurrent(id)}
              testId="timer-resume-concurrent"
            >
              <Plus />
            </IconButton>
          </>
        )}
        <IconButton
          label={t("timer.reset")}
          tooltip={t("timer.reset")}
          className="text-yellow-400 hover:bg-yellow-500/20"
          onClick={() => onReset(id)}
          testId="timer-reset"
        >
          <RotateCcw />
        </IconButton>
        <IconButton
          label={t("time_aria.stop")}
          className="text-red-400 hover:bg-red-500/20"
          onClick={() => onStop(id)}
          testId="timer-stop"
        >
          <Square className="fill-current" />
        </IconButton>
      </div>
    </div>
  );
}
