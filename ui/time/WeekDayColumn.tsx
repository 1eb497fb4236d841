// One day of the week view: its name, its total against the day's goal, and its entries.
import { format } from "date-fns";
import type { Locale } from "date-fns";
import { Clock, Plus, Target } from "lucide-react";
import type { TimeEntry } from "../data/types";
import { Badge, Progress, cn } from "../kit";
import { formatHours } from "./format";
import { issueSubject, progressPercent, totalHours } from "./weekLogic";

type T = (key: string) => string;

export interface WeekDayColumnProps {
  day: Date;
  entries: TimeEntry[];
  goal: number;
  isToday: boolean;
  wide: boolean;
  locale: Locale;
  t: T;
  onAdd: (day: Date) => void;
  onEdit: (entry: TimeEntry) => void;
}

export function WeekDayColumn({
  day,
  entries,
  goal,
  isToday,
  wide,
  locale,
  t,
  onAdd,
  onEdit,
}: WeekDayColumnProps) {
  const total = totalHours(entries);
  const reached = goal > 0 && total >= goal;
  const dayName = format(day, "EEEE", { locale });
  return (
    <section
      aria-label={`${dayName} ${format(day, "d")}`}
      data-testid="week-day"
      data-day={format(day, "yyyy-MM-dd")}
      className={cn(
        "group relative flex min-h-64 flex-col gap-3 rounded-2xl border border-border bg-card p-3",
        wide && isToday && "shadow-lg ring-2 ring-primary",
      )}
    >
      <div className="flex items-start justify-between gap-2">
        <div className={cn("min-w-0", isToday && "text-primary")}>
          <p className="truncate text-xs font-black tracking-wider uppercase">{dayName}</p>
          <p className="text-2xl font-black">{format(day, "d")}</p>
        </div>
        <button
          type="button"
          onClick={() => onAdd(day)}
          aria-label={`${t("time_aria.add_entry")} — ${dayName} ${format(day, "d")}`}
          data-testid="week-add"
          className={cn(
            "flex size-8 cursor-pointer items-center justify-center rounded-full bg-primary/10 text-primary transition-opacity hover:bg-primary hover:text-primary-foreground focus-visible:opacity-100 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring",
            wide && "opacity-0 group-hover:opacity-100",
          )}
        >
          <Plus className="size-4" aria-hidden />
        </button>
      </div>
      <div className="space-y-1">
        <p className="text-[10px] font-bold tracking-wider text-muted-foreground uppercase">
          {t("week.progress")}
        </p>
        <p className="text-sm font-bold" data-testid="day-total">
          <span className={cn(reached && "text-green-600 dark:text-green-400")}>{formatHours(total)}</span>
          {goal > 0 && <span className="text-muted-foreground"> / {formatHours(goal)}</span>}
        </p>
        {goal > 0 ? (
          <Progress
            value={progressPercent(total, goal)}
            aria-label={t("week.progress")}
            className="h-1.5"
            indicatorClassName={reached ? "bg-green-500" : "bg-primary"}
          />
        ) : (
          <div className="h-1.5 rounded-full bg-muted" aria-hidden />
        )}
      </div>
      <div className="flex flex-1 flex-col gap-2">
        {entries.length === 0 ? (
          <div className="flex flex-1 flex-col items-center justify-center gap-2 py-6 text-muted-foreground">
            <Clock className="size-8 opacity-60" aria-hidden />
            <span className="text-xs">{t("week.no_entries")}</span>
          </div>
        ) : (
          entries.map((entry) => <EntryTile key={entry.id} entry={entry} t={t} onEdit={onEdit} />)
        )}
      </div>
    </section>
  );
}

function EntryTile({ entry, t, onEdit }: { entry: TimeEntry; t: T; onEdit: (entry: TimeEntry) => void }) {
  const text = entry.comments || issueSubject(entry) || t("timer.comments");
  return (
    <button
      type="button"
      onClick={() => onEdit(entry)}
      data-testid="week-entry"
      data-entry-id={entry.id}
      className="flex w-full cursor-pointer flex-col gap-1.5 rounded-xl border border-border bg-background p-2.5 text-left transition-colors hover:border-primary/50 hover:bg-primary/5 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring"
    >
      <div className="flex items-center justify-between gap-2">
        <Badge variant="secondary" className="font-mono text-[10px]">
          {entry.issue ? `#${entry.issue.id}` : "N/A"}
        </Badge>
        <span className="text-sm font-bold text-primary" data-testid="entry-hours">
          {formatHours(entry.hours)}
        </span>
      </div>
      <p className="line-clamp-3 text-xs break-words">{text}</p>
      <p className="flex items-center gap-1 text-[10px] text-muted-foreground">
        <Target className="size-3" aria-hidden />
        {entry.activity?.name}
      </p>
    </button>
  );
}
