// The form that creates a time entry by hand, or corrects one: issue, day, duration, activity
// and comment.
import { useCallback, useState } from "react";
import { format, parseISO } from "date-fns";
import { CalendarIcon, Check, Clock, FolderKanban, Loader2, Search, Target } from "lucide-react";
import type { TimeEntry } from "../data/types";
import { failureText, useRedmine } from "../data/useRedmine";
import { useDateLocale, useTranslation } from "../i18n";
import {
  Button,
  Calendar,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Input,
  Label,
  LoadFailed,
  Popover,
  PopoverContent,
  PopoverTrigger,
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
  Textarea,
  toast,
} from "../kit";
import { ActivitySelect, defaultActivity } from "./ActivitySelect";
import { formatDuration, parseDuration } from "./format";
import { optionLabel, optionProject, useIssueOptions, type IssueOption } from "./useIssueOptions";
import { DAY_FORMAT } from "./weekLogic";

export interface LogTimeDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  date?: Date;
  task?: IssueOption & { subject: string };
  onLogged?: () => void;
  timeEntryToEdit?: TimeEntry;
}

interface Form {
  issue_id: string;
  hours: string;
  activity_id: string;
  comments: string;
}

const EMPTY_FORM: Form = { issue_id: "", hours: "", activity_id: "", comments: "" };

/**
 * Every board card holds one of these, closed; its data hook and lists are only set up once it
 * has been opened, and then kept, so a closing dialog still animates out.
 */
export function LogTimeDialog(props: LogTimeDialogProps) {
  const [opened, setOpened] = useState(props.open);
  if (props.open && !opened) setOpened(true);
  return opened ? <LogTimeForm {...props} /> : null;
}

function LogTimeForm({ open, onOpenChange, date, task, onLogged, timeEntryToEdit }: LogTimeDialogProps) {
  const { t } = useTranslation();
  const locale = useDateLocale();
  const redmine = useRedmine();
  const { logTime, updateTimeEntry, config } = redmine;
  const [form, setForm] = useState<Form>(EMPTY_FORM);
  const [day, setDay] = useState<Date | undefined>(date ?? new Date());
  const [calendarOpen, setCalendarOpen] = useState(false);
  const editing = timeEntryToEdit;
  const defaultActivityId = config?.default_activity_id ?? null;

  const resetForm = useCallback(
    ({ activities }: { activities: { id: number; name: string | null }[] }) => {
      if (editing) {
        setForm({
          issue_id: editing.issue ? String(editing.issue.id) : "",
          hours: formatDuration(editing.hours),
          activity_id: editing.activity ? String(editing.activity.id) : "",
          comments: editing.comments ?? "",
        });
        setDay(parseISO(editing.spent_on));
      } else {
        setForm({
          issue_id: task ? String(task.id) : "",
          hours: "",
          activity_id: defaultActivity(activities, defaultActivityId),
          comments: "",
        });
        setDay(date ?? new Date());
      }
    },
    [editing, task, date, defaultActivityId],
  );

  const lists = useIssueOptions(redmine, open, task, `${task?.id ?? ""}|${editing?.id ?? ""}`, resetForm);
  const { busy, setBusy, activities, projects, options, searching } = lists;

  const chosen = findIssue(form.issue_id, options, task, editing);
  const set = (patch: Partial<Form>) => setForm((f) => ({ ...f, ...patch }));

  const submit = async () => {
    const hours = parseDuration(form.hours);
    if (!form.issue_id || Number.isNaN(hours) || hours <= 0 || !form.activity_id) {
      toast.error(t("errors.invalid_hours_format"));
      return;
    }
    setBusy(true);
    try {
      const entry = {
        issue_id: parseInt(form.issue_id, 10),
        hours,
        activity_id: parseInt(form.activity_id, 10),
        comments: form.comments,
        spent_on: format(day as Date, DAY_FORMAT),
      };
      if (editing) {
        await updateTimeEntry(editing.id, entry);
        toast.success(t("log_time.updated_time"));
      } else {
        await logTime(entry.issue_id, entry.hours, entry.activity_id, entry.comments, entry.spent_on);
        toast.success(t("log_time.registered_time"));
      }
      onLogged?.();
      onOpenChange(false);
    } catch (error) {
      toast.error(t("common.error_msg", { message: failureText(error) }));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-lg gap-0 overflow-hidden rounded-3xl p-0" data-testid="log-time-dialog">
        <DialogHeader className="bg-primary/10 px-6 pt-6 pb-4">
          <DialogTitle className="flex items-center gap-2">
            <Clock className="size-5 text-primary" aria-hidden />
            {editing ? t("log_time.edit_title") : t("log_time.title")}
          </DialogTitle>
          <DialogDescription className="text-foreground/80" data-testid="log-time-description">
            {describe(t, task, editing, options)}
          </DialogDescription>
        </DialogHeader>
        <div className="space-y-4 px-6 py-5">
          {lists.loadFailed && (
            <LoadFailed
              title={t("time_aria.load_failed")}
              retryLabel={t("time_aria.retry")}
              onRetry={lists.retry}
              data-testid="log-time-load-error"
            />
          )}
          {task ? (
            <div className="space-y-1.5">
              <span className="text-sm font-medium">{t("common.task")}</span>
              <div
                className="flex items-center gap-2 rounded-md border border-border bg-muted/50 px-3 py-2 text-sm"
                data-testid="log-time-task"
              >
                <Target className="size-4 text-primary" aria-hidden />
                <span className="truncate">
                  #{task.id}: {task.subject}
                </span>
              </div>
            </div>
          ) : (
            <IssuePicker
              t={t}
              lists={lists}
              projects={projects}
              value={form.issue_id}
              chosenLabel={chosen}
              options={options}
              searching={searching}
              onChange={(issue_id) => set({ issue_id })}
            />
          )}
          <div className="grid grid-cols-2 gap-3">
            <div className="space-y-1.5">
              <Label htmlFor="log-time-date">{t("log_time.date")}</Label>
              <Popover open={calendarOpen} onOpenChange={setCalendarOpen}>
                <PopoverTrigger asChild>
                  <Button
                    id="log-time-date"
                    variant="outline"
                    className="w-full justify-start font-normal"
                    data-testid="log-time-date"
                  >
                    <CalendarIcon aria-hidden />
                    {day ? format(day, "dd/MM/yyyy") : t("log_time.select_date")}
                  </Button>
                </PopoverTrigger>
                <PopoverContent align="start" className="w-auto border-0 bg-transparent p-0 shadow-none">
                  <Calendar
                    mode="single"
                    selected={day}
                    defaultMonth={day}
                    locale={locale}
                    onSelect={(picked) => {
                      setDay(picked);
                      if (picked) setCalendarOpen(false);
                    }}
                  />
                </PopoverContent>
              </Popover>
            </div>
            <div className="space-y-1.5">
              <Label htmlFor="log-time-hours">{t("log_time.hours")}</Label>
              <Input
                id="log-time-hours"
                placeholder="hh:mm"
                value={form.hours}
                onChange={(e) => set({ hours: e.target.value })}
              />
            </div>
          </div>
          <div className="space-y-1.5">
            <Label htmlFor="log-time-activity">{t("log_time.activity")}</Label>
            <ActivitySelect
              id="log-time-activity"
              activities={activities}
              value={form.activity_id}
              onChange={(activity_id) => set({ activity_id })}
              placeholder={t("log_time.select_activity")}
            />
          </div>
          <div className="space-y-1.5">
            <Label htmlFor="log-time-comment">{t("log_time.comment")}</Label>
            <Textarea
              id="log-time-comment"
              className="min-h-20 resize-none"
              placeholder={t("log_time.comment_placeholder")}
              value={form.comments}
              onChange={(e) => set({ comments: e.target.value })}
            />
          </div>
        </div>
        <DialogFooter className="border-t border-border px-6 py-4 sm:justify-between">
          <Button variant="ghost" onClick={() => onOpenChange(false)}>
            {t("common.cancel")}
          </Button>
          <Button
            onClick={() => void submit()}
            disabled={busy || lists.loadFailed}
            data-testid="log-time-submit"
          >
            {busy ? <Loader2 className="animate-spin" aria-hidden /> : <Check aria-hidden />}
            {editing ? t("common.save") : t("log_time.submit")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

type T = ReturnType<typeof useTranslation>["t"];

function describe(
  t: T,
  task: LogTimeDialogProps["task"],
  editing: TimeEntry | undefined,
  options: IssueOption[],
) {
  if (editing) {
    const issue = editing.issue;
    // An entry's issue reference carries no subject; the listed issues may know it.
    if (!issue) return t("log_time.no_task_associated");
    const listed = options.find((o) => o.id === issue.id);
    const subject = listed?.subject ?? listed?.title ?? issue.name;
    return `${t("common.task")} #${issue.id}${subject ? `: ${subject}` : ""}`;
  }
  if (task) return `${t("common.task")} ${task.subject}`;
  return t("log_time.manual_desc");
}

/** The chosen issue's text for the picker, or null when no issue is chosen. */
function findIssue(
  value: string,
  options: IssueOption[],
  task: IssueOption | undefined,
  editing: TimeEntry | undefined,
): string | null {
  if (!value) return null;
  const id = Number(value);
  const listed = options.find((o) => o.id === id) ?? (task?.id === id ? task : undefined);
  if (listed) return optionLabel(listed);
  if (editing?.issue?.id === id) return editing.issue.name ? `#${id} - ${editing.issue.name}` : `#${id}`;
  return null;
}

function IssuePicker({
  t,
  lists,
  projects,
  value,
  chosenLabel,
  options,
  searching,
  onChange,
}: {
  t: T;
  lists: ReturnType<typeof useIssueOptions>;
  projects: { id: number; name: string }[];
  value: string;
  chosenLabel: string | null;
  options: IssueOption[];
  searching: boolean;
  onChange: (value: string) => void;
}) {
  return (
    <div className="space-y-2 rounded-xl border border-border bg-muted/30 p-3">
      <Label htmlFor="log-time-search">{t("log_time.search_task")}</Label>
      <div className="flex gap-2">
        <div className="relative flex-1">
          <Search
            className="pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground"
            aria-hidden
          />
          <Input
            id="log-time-search"
            className="pl-8"
            placeholder={t("log_time.search_placeholder")}
            value={lists.search}
            onChange={(e) => lists.setSearch(e.target.value)}
          />
        </div>
        <Select value={lists.projectFilter} onValueChange={lists.setProjectFilter}>
          <SelectTrigger className="w-40" aria-label={t("common.project")} data-testid="log-time-project">
            <FolderKanban className="size-4 shrink-0 text-muted-foreground" aria-hidden />
            <SelectValue placeholder={t("common.project")} />
          </SelectTrigger>
          <SelectContent>
            <SelectItem value="all">{t("log_time.all_projects")}</SelectItem>
            {projects.map((p) => (
              <SelectItem key={p.id} value={String(p.id)}>
                {p.name}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
      </div>
      <Select value={value} onValueChange={onChange}>
        <SelectTrigger aria-label={t("common.task")} data-testid="log-time-issue">
          <span className={chosenLabel ? "truncate" : "truncate text-muted-foreground"}>
            {chosenLabel ?? t("log_time.select_task")}
          </span>
        </SelectTrigger>
        <SelectContent className="max-h-60">
          {searching ? (
            <div className="px-3 py-2 text-sm text-muted-foreground">{t("log_time.loading_tasks")}</div>
          ) : options.length === 0 ? (
            <div className="px-3 py-2 text-sm text-muted-foreground">{t("log_time.no_tasks")}</div>
          ) : (
            options.map((o) => (
              <SelectItem key={o.id} value={String(o.id)} textValue={optionLabel(o)}>
                <div className="flex flex-col">
                  <span className="font-bold">{optionLabel(o)}</span>
                  <span className="text-[10px] text-muted-foreground uppercase">{optionProject(o)}</span>
                </div>
              </SelectItem>
            ))
          )}
        </SelectContent>
      </Select>
    </div>
  );
}
