// A week of the user's logged time: seven day columns against the hours planned for each
// weekday, the week against the weekly goal, add and edit, and CSV or PDF export.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { addDays, format, isSameDay } from "date-fns";
import { AnimatePresence, m } from "framer-motion";
import {
  CalendarDays,
  ChevronLeft,
  ChevronRight,
  FileSpreadsheet,
  FileText,
  Loader2,
  TrendingUp,
} from "lucide-react";
import type { TimeEntry } from "../data/types";
import { failureText, useRedmine } from "../data/useRedmine";
import { useDateLocale, useTranslation } from "../i18n";
import { Badge, Button, Card, Progress, cn, toast } from "../kit";
import { formatHours, oneDecimal } from "./format";
import { LogTimeDialog } from "./LogTimeDialog";
import { WeekDayColumn } from "./WeekDayColumn";
import { exportCsv, exportPdf } from "./weekExport";
import {
  DAY_FORMAT,
  dayGoal,
  entriesOfDay,
  entriesOfWeek,
  progressPercent,
  todayIndex,
  totalHours,
  weekDays,
  weekNumber,
  weekRange,
  weeklyGoal,
} from "./weekLogic";

type ExportKind = "excel" | "pdf";

export function WeekView({ refreshKey }: { refreshKey: number }) {
  const { t } = useTranslation();
  const locale = useDateLocale();
  const { getWithCache, config, isRedmineReady } = useRedmine();
  const [reference, setReference] = useState(() => new Date());
  const [fetched, setFetched] = useState<TimeEntry[]>([]);
  const [exporting, setExporting] = useState<ExportKind | null>(null);
  const [addOpen, setAddOpen] = useState(false);
  const [addDay, setAddDay] = useState(() => new Date());
  const [editing, setEditing] = useState<TimeEntry | null>(null);
  const [editOpen, setEditOpen] = useState(false);
  const [reloads, setReloads] = useState(0);

  const days = useMemo(() => weekDays(reference), [reference]);
  const weekKey = format(days[0], DAY_FORMAT);
  const [selected, setSelected] = useState(() => todayIndex(days, new Date()));
  const [selectedFor, setSelectedFor] = useState(reference);
  if (selectedFor !== reference) {
    setSelectedFor(reference);
    setSelected(todayIndex(days, new Date()));
  }

  // Only the newest request may fill the view: moving on to another week makes older replies stale.
  const latestRequest = useRef(0);
  useEffect(() => {
    if (!config || !isRedmineReady) return;
    const ticket = ++latestRequest.current;
    const { from, to } = weekRange(weekDays(new Date(`${weekKey}T12:00:00`)));
    void getWithCache<TimeEntry[]>("get_time_entries", { from, to }, (reply) => {
      if (ticket === latestRequest.current && Array.isArray(reply)) setFetched(reply);
    });
  }, [weekKey, config, isRedmineReady, refreshKey, reloads, getWithCache]);

  const entries = useMemo(() => entriesOfWeek(fetched, days), [fetched, days]);
  const total = totalHours(entries);
  const goal = weeklyGoal(config?.weekly_goal);
  const now = new Date();
  const reload = useCallback(() => setReloads((n) => n + 1), []);

  const runExport = async (kind: ExportKind) => {
    if (entries.length === 0) {
      toast.error(t("week.no_entries"));
      return;
    }
    setExporting(kind);
    try {
      const written =
        kind === "excel"
          ? await exportCsv(t, entries, new Date())
          : await exportPdf(t, entries, days, new Date());
      if (written) toast.success(t("week.generated", { type: kind === "excel" ? "Excel (CSV)" : "PDF" }));
    } catch (error) {
      console.error("Export failed:", error);
      toast.error(t("errors.export_error", { message: failureText(error) }));
    } finally {
      setExporting(null);
    }
  };

  const openAdd = (day: Date) => {
    setAddDay(day);
    setAddOpen(true);
  };
  const openEdit = (entry: TimeEntry) => {
    setEditing(entry);
    setEditOpen(true);
  };

  const column = (day: Date, wide: boolean) => (
    <WeekDayColumn
      day={day}
      entries={entriesOfDay(entries, day)}
      goal={dayGoal(config?.working_days, day)}
      isToday={isSameDay(day, now)}
      wide={wide}
      locale={locale}
      t={t}
      onAdd={openAdd}
      onEdit={openEdit}
    />
  );

  const title = `${format(days[0], "d")} - ${format(days[6], "d MMMM, yy", { locale })}`;

  return (
    <div className="flex-1 space-y-4 overflow-y-auto p-3 md:p-6" data-testid="week-view">
      <div className="grid gap-4 lg:grid-cols-[1fr_auto_auto]">
        <Card className="flex flex-wrap items-center justify-between gap-3 p-4">
          <div className="flex items-center gap-3">
            <div className="rounded-xl bg-primary/10 p-2.5 text-primary">
              <CalendarDays className="size-6" aria-hidden />
            </div>
            <div>
              <h2 className="text-lg font-black uppercase" data-testid="week-title">
                {title}
              </h2>
              <Badge variant="secondary" className="mt-1" data-testid="week-badge">
                {t("week.title")} {weekNumber(reference)} · {entries.length}{" "}
                {t("timer.comments").toLowerCase()}
              </Badge>
            </div>
          </div>
          <nav className="flex items-center gap-1">
            <Button
              variant="outline"
              size="icon"
              aria-label={t("time_aria.previous_week")}
              onClick={() => setReference((r) => addDays(r, -7))}
              data-testid="week-prev"
            >
              <ChevronLeft />
            </Button>
            <Button variant="outline" onClick={() => setReference(new Date())} data-testid="week-today">
              {t("week.today")}
            </Button>
            <Button
              variant="outline"
              size="icon"
              aria-label={t("time_aria.next_week")}
              onClick={() => setReference((r) => addDays(r, 7))}
              data-testid="week-next"
            >
              <ChevronRight />
            </Button>
          </nav>
        </Card>
        <Card className="relative min-w-64 overflow-hidden border-0 bg-primary p-4 text-primary-foreground">
          <TrendingUp className="absolute -right-2 -bottom-2 size-20 opacity-15" aria-hidden />
          <div className="flex justify-between gap-6">
            <div>
              <p className="text-[10px] font-bold tracking-wider uppercase">{t("week.total")}</p>
              <p className="text-2xl font-black" data-testid="week-total">
                {formatHours(total)}
              </p>
            </div>
            <div className="text-right">
              <p className="text-[10px] font-bold tracking-wider uppercase">{t("week.goal")}</p>
              <p className="text-2xl font-black" data-testid="week-goal">
                {goal}h
              </p>
            </div>
          </div>
          <Progress
            value={progressPercent(total, goal)}
            aria-label={t("week.goal")}
            className="mt-3 h-2 bg-primary-foreground/25"
            indicatorClassName="bg-primary-foreground"
          />
          <p className="mt-2 text-xs font-semibold" data-testid="week-goal-text">
            {total >= goal
              ? t("week.goal_reached")
              : t("week.goal_remaining", { hours: oneDecimal(goal - total) })}
          </p>
        </Card>
        <Card className="flex items-center gap-2 p-4">
          <ExportButton kind="excel" busy={exporting === "excel"} onClick={() => void runExport("excel")} />
          <ExportButton kind="pdf" busy={exporting === "pdf"} onClick={() => void runExport("pdf")} />
        </Card>
      </div>

      <div className="hidden gap-3 lg:grid lg:grid-cols-7" data-testid="week-wide">
        {days.map((day) => (
          <div key={day.getTime()}>{column(day, true)}</div>
        ))}
      </div>

      <div className="space-y-3 lg:hidden" data-testid="week-narrow">
        <div role="tablist" className="grid grid-cols-7 gap-1">
          {days.map((day, index) => (
            <DayTab
              key={day.getTime()}
              label={format(day, "EEE", { locale })}
              number={format(day, "d")}
              selected={index === selected}
              today={isSameDay(day, now)}
              hasHours={totalHours(entriesOfDay(entries, day)) > 0}
              onSelect={() => setSelected(index)}
            />
          ))}
        </div>
        <AnimatePresence mode="wait" initial={false}>
          <m.div
            key={`${weekKey}-${selected}`}
            initial={{ opacity: 0, x: 20 }}
            animate={{ opacity: 1, x: 0 }}
            exit={{ opacity: 0, x: -20 }}
            transition={{ duration: 0.2 }}
            role="tabpanel"
          >
            {column(days[selected], false)}
          </m.div>
        </AnimatePresence>
      </div>

      <LogTimeDialog open={addOpen} onOpenChange={setAddOpen} date={addDay} onLogged={reload} />
      {editing && (
        <LogTimeDialog
          open={editOpen}
          onOpenChange={(open) => {
            setEditOpen(open);
            if (!open) setEditing(null);
          }}
          date={new Date(`${editing.spent_on}T00:00:00`)}
          timeEntryToEdit={editing}
          onLogged={reload}
        />
      )}
    </div>
  );
}

function DayTab(props: {
  label: string;
  number: string;
  selected: boolean;
  today: boolean;
  hasHours: boolean;
  onSelect: () => void;
}) {
  const { label, number, selected, today, hasHours, onSelect } = props;
  return (
    <button
      type="button"
      role="tab"
      aria-selected={selected}
      onClick={onSelect}
      data-testid="week-day-tab"
      className={cn(
        "relative flex cursor-pointer flex-col items-center rounded-xl py-2 text-xs transition-all focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring",
        selected ? "-translate-y-0.5 bg-card shadow-md ring-1 ring-border" : "text-muted-foreground",
        !selected && today && "bg-primary/10 text-primary",
      )}
    >
      <span className="font-semibold uppercase">{label}</span>
      <span className="text-base font-black">{number}</span>
      {hasHours && (
        <span className="absolute top-1 right-1.5 size-1.5 rounded-full bg-green-500" aria-hidden />
      )}
    </button>
  );
}

function ExportButton({ kind, busy, onClick }: { kind: ExportKind; busy: boolean; onClick: () => void }) {
  const Icon = kind === "excel" ? FileSpreadsheet : FileText;
  return (
    <Button
      onClick={onClick}
      disabled={busy}
      data-testid={kind === "excel" ? "export-csv" : "export-pdf"}
      className={cn(
        "text-white",
        kind === "excel" ? "bg-green-700 hover:bg-green-800" : "bg-red-600 hover:bg-red-700",
      )}
    >
      {busy ? <Loader2 className="animate-spin" aria-hidden /> : <Icon aria-hidden />}
      {kind === "excel" ? "Excel" : "PDF"}
    </Button>
  );
}
