// The floating timer stack with its stop-and-log dialog and the discard and reset confirmations.
import { useCallback, useEffect, useRef, useState } from "react";
import { format } from "date-fns";
import { Clock, Loader2, Save, Trash2 } from "lucide-react";
import { useRedmine, type NameId, type Settings } from "../data/useRedmine";
import { useTranslation } from "../i18n";
import { ConfirmDialog } from "../issues/ConfirmDialog";
import {
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Input,
  Label,
  TooltipProvider,
  lazyPart,
  toast,
} from "../kit";
import { ActivitySelect, defaultActivity } from "./ActivitySelect";
import { elapsedMs, parseStopDuration, roundUpSeconds, stopDurationText, type TimerTask } from "./timerLogic";
import type { Timers } from "./useTimers";

// The stack sorts its timers with the drag library: its code loads when the first timer shows.
const TimerStack = lazyPart(() => import("./TimerStack").then((module) => module.TimerStack));

export interface TimerManagerProps {
  timer: Timers;
  config?: Settings | null;
}

interface StopForm {
  hours: string;
  comments: string;
  activityId: string;
}

const EMPTY_FORM: StopForm = { hours: "0:00", comments: "", activityId: "" };

export function TimerManager({ timer, config: shellConfig }: TimerManagerProps) {
  const { t } = useTranslation();
  const redmine = useRedmine();
  const { logTime, getActivities, loading } = redmine;
  const config = shellConfig ?? redmine.config;

  const [dialogOpen, setDialogOpen] = useState(false);
  const [discardOpen, setDiscardOpen] = useState(false);
  const [resetOpen, setResetOpen] = useState(false);
  const [activities, setActivities] = useState<NameId[]>([]);
  const [form, setForm] = useState<StopForm>(EMPTY_FORM);
  const [resetId, setResetId] = useState<number | null>(null);
  const [loggingTask, setLoggingTask] = useState<TimerTask | null>(null);
  const stackButton = useRef<HTMLDivElement>(null);

  const { timers, getTimer, pauseTimer, resumeTimer, removeTimer, resetTimer, setTimers, formatTime } = timer;
  const step = config?.timer_rounding_minutes ?? 0;
  const defaultActivityId = config?.default_activity_id ?? null;

  useEffect(() => {
    if (!dialogOpen) return;
    let current = true;
    getActivities()
      .then((list) => {
        if (!current) return;
        const options = list ?? [];
        setActivities(options);
        setForm((f) => ({ ...f, activityId: defaultActivity(options, defaultActivityId) }));
      })
      .catch((error: unknown) => console.error("Error fetching activities:", error));
    return () => {
      current = false;
    };
  }, [dialogOpen, getActivities, defaultActivityId, config]);

  const stop = useCallback(
    (id: number) => {
      const running = getTimer(id);
      if (!running) return;
      const elapsed = elapsedMs(running, Date.now());
      if (!running.isPaused) pauseTimer(id);
      const seconds = roundUpSeconds(Math.floor(elapsed / 1000), step);
      setLoggingTask(running.task);
      setForm((f) => ({ ...f, hours: stopDurationText(seconds), comments: "" }));
      setDialogOpen(true);
    },
    [getTimer, pauseTimer, step],
  );

  const resumeExclusive = (id: number) => {
    for (const other of timers) if (other.task.id !== id && !other.isPaused) pauseTimer(other.task.id);
    resumeTimer(id);
  };

  const send = async () => {
    if (!loggingTask || !form.activityId) return;
    try {
      await logTime(
        loggingTask.id,
        parseStopDuration(form.hours),
        parseInt(form.activityId, 10),
        form.comments,
        format(new Date(), "yyyy-MM-dd"),
      );
      removeTimer(loggingTask.id);
      setDialogOpen(false);
      toast.success(t("common.success"));
    } catch (error) {
      console.error("Error logging time:", error);
      toast.error(t("common.error"));
    }
  };

  const discard = () => {
    if (loggingTask) removeTimer(loggingTask.id);
    setDiscardOpen(false);
    setDialogOpen(false);
    toast.info(t("timer.discarded"));
  };

  const confirmReset = () => {
    if (resetId !== null) resetTimer(resetId);
    toast.info(t("timer.reset_success"));
    setResetId(null);
  };

  // The stop button may be gone (the timer was logged), so focus goes back to the stack.
  const returnFocus = (event: Event) => {
    const button = stackButton.current?.querySelector("button");
    if (!button) return;
    event.preventDefault();
    button.focus();
  };

  if (timers.length === 0 && !dialogOpen) return null;

  return (
    <TooltipProvider>
      {timers.length > 0 && (
        // Narrow windows keep their tab bar at the bottom, so the stack sits above it.
        <div
          ref={stackButton}
          className="fixed right-6 bottom-20 z-50 md:bottom-6"
          data-testid="timer-manager"
        >
          <TimerStack
            timers={timers}
            onPause={pauseTimer}
            onResume={resumeExclusive}
            onResumeConcurrent={resumeTimer}
            onStop={stop}
            onReset={(id) => {
              setResetId(id);
              setResetOpen(true);
            }}
            onReorder={setTimers}
            formatTime={formatTime}
            t={t}
          />
        </div>
      )}
      <Dialog open={dialogOpen} onOpenChange={setDialogOpen}>
        <DialogContent className="max-w-[400px]" onCloseAutoFocus={returnFocus} data-testid="stop-dialog">
          <DialogHeader>
            <DialogTitle className="flex items-center gap-2">
              <Clock className="size-5 text-primary" aria-hidden />
              {t("common.log_time")}
            </DialogTitle>
            <DialogDescription>{t("timer.back_timer")}</DialogDescription>
          </DialogHeader>
          <div className="space-y-4">
            <div className="space-y-1.5">
              <span className="text-sm font-medium">{t("common.task")}</span>
              <div
                className="rounded-md border border-border bg-muted/50 px-3 py-2 text-sm"
                data-testid="stop-task"
              >
                #{loggingTask?.id}: {loggingTask?.subject}
              </div>
            </div>
            <div className="space-y-1.5">
              <Label htmlFor="stop-hours">{t("log_time.hours")}</Label>
              <Input
                id="stop-hours"
                className="font-mono"
                value={form.hours}
                onChange={(e) => setForm((f) => ({ ...f, hours: e.target.value }))}
              />
            </div>
            <div className="space-y-1.5">
              <Label htmlFor="stop-activity">{t("log_time.activity")}</Label>
              <ActivitySelect
                id="stop-activity"
                activities={activities}
                value={form.activityId}
                onChange={(activityId) => setForm((f) => ({ ...f, activityId }))}
                placeholder={t("log_time.select_activity")}
              />
            </div>
            <div className="space-y-1.5">
              <Label htmlFor="stop-comments">{t("timer.comments")}</Label>
              <Input
                id="stop-comments"
                value={form.comments}
                placeholder={t("log_time.comment_placeholder")}
                onChange={(e) => setForm((f) => ({ ...f, comments: e.target.value }))}
              />
            </div>
          </div>
          <DialogFooter className="gap-2 sm:justify-between">
            <Button
              variant="outline"
              className="border-red-500/50 text-red-600 hover:bg-red-500/10 hover:text-red-600 dark:text-red-400"
              onClick={() => setDiscardOpen(true)}
              data-testid="stop-discard"
            >
              <Trash2 aria-hidden />
              {t("timer.discard")}
            </Button>
            <Button
              onClick={() => void send()}
              disabled={!form.activityId || loading}
              data-testid="stop-send"
            >
              {loading ? <Loader2 className="animate-spin" aria-hidden /> : <Save aria-hidden />}
              {t("timer.send")}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
      <ConfirmDialog
        open={discardOpen}
        onOpenChange={setDiscardOpen}
        onConfirm={discard}
        variant="destructive"
        title={t("timer.discard_title")}
        description={t("timer.discard_description")}
        confirmText={t("timer.discard_confirm")}
        cancelText={t("timer.discard_cancel")}
      />
      <ConfirmDialog
        open={resetOpen}
        onOpenChange={setResetOpen}
        onConfirm={confirmReset}
        variant="warning"
        title={t("timer.reset_title")}
        description={t("timer.reset_description")}
        confirmText={t("timer.reset_confirm")}
        cancelText={t("timer.reset_cancel")}
      />
    </TooltipProvider>
  );
}
