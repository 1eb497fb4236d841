// The blocks of the issue dialog's body.
import type { ReactNode } from "react";
import {
  CheckCircle2,
  Clock,
  Download,
  Eye,
  File,
  FileImage,
  FileText,
  History,
  Loader2,
  Paperclip,
  Play,
  Plus,
  Send,
} from "lucide-react";
import type { Attachment, Issue, NameId, PriorityColors } from "../data/useRedmine";
import { useDateLocale, useTranslation } from "../i18n";
import {
  Badge,
  Button,
  cn,
  Input,
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
  Textarea,
} from "../kit";
import {
  attachmentKind,
  fileExtension,
  formatFileSize,
  formatHours,
  formatNoteDate,
  priorityBadgeStyle,
} from "./issueDetailLogic";
import { NotesText } from "./NotesText";

export function Section({ title, icon, children }: { title: string; icon?: ReactNode; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-3">
      <h3 className="flex items-center gap-2 text-xs font-bold uppercase tracking-wider text-muted-foreground [&_svg]:size-4">
        {icon}
        {title}
      </h3>
      {children}
    </section>
  );
}

export function StatusSelect({
  statuses,
  value,
  placeholder,
  onChange,
  label,
  testId,
  className,
}: {
  statuses: NameId[];
  value: number | undefined;
  placeholder: string;
  onChange: (statusId: number) => void;
  label: string;
  testId: string;
  className?: string;
}) {
  return (
    <Select value={value === undefined ? "" : String(value)} onValueChange={(v) => onChange(Number(v))}>
      <SelectTrigger aria-label={label} data-testid={testId} className={cn("h-8 w-auto gap-2", className)}>
        <SelectValue placeholder={placeholder} />
      </SelectTrigger>
      <SelectContent>
        {statuses.map((s) => (
          <SelectItem key={s.id} value={String(s.id)}>
            {s.name}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}

function Avatar({ name }: { name: string | null | undefined }) {
  return (
    <span
      className="flex size-9 shrink-0 items-center justify-center rounded-full bg-primary/15 text-sm font-bold uppercase text-primary"
      aria-hidden="true"
    >
      {name ? name.charAt(0) : "?"}
    </span>
  );
}

export function PriorityBadge({ issue, colors }: { issue: Issue; colors: PriorityColors }) {
  const { t } = useTranslation();
  return (
    <Badge
      variant="outline"
      style={priorityBadgeStyle(colors, issue.priority?.id)}
      className="border font-semibold"
      data-testid="detail-priority"
    >
      {issue.priority?.name ?? t("common.normal")}
    </Badge>
  );
}

function Assignee({ issue }: { issue: Issue }) {
  const { t } = useTranslation();
  const name = issue.assigned_to?.name;
  return (
    <div className="flex min-w-0 items-center gap-2">
      <Avatar name={name} />
      <span className="truncate text-sm font-medium" data-testid="detail-assignee">
        {name ?? t("common.unassigned")}
      </span>
    </div>
  );
}

/** Below 768 px: assignee and priority as two tiles. */
export function NarrowTiles({ issue, colors }: { issue: Issue; colors: PriorityColors }) {
  const { t } = useTranslation();
  return (
    <div className="grid grid-cols-2 gap-3 md:hidden">
      <div className="flex flex-col gap-2 rounded-xl border border-border bg-muted/40 p-3">
        <span className="text-xs text-muted-foreground">{t("common.assigned_to")}</span>
        <Assignee issue={issue} />
      </div>
      <div className="flex flex-col gap-2 rounded-xl border border-border bg-muted/40 p-3">
        <span className="text-xs text-muted-foreground">{t("common.priority")}</span>
        <div>
          <PriorityBadge issue={issue} colors={colors} />
        </div>
      </div>
    </div>
  );
}

/** From 768 px: assignee, priority and the hours. */
export function InfoCard({ issue, colors }: { issue: Issue; colors: PriorityColors }) {
  const { t } = useTranslation();
  const spent = (issue as Issue & { spent_hours?: number | null }).spent_hours;
  return (
    <div className="hidden flex-col gap-4 rounded-xl border border-border bg-muted/40 p-4 md:flex">
      <div className="flex items-center justify-between gap-3">
        <Assignee issue={issue} />
        <PriorityBadge issue={issue} colors={colors} />
      </div>
      <div className="grid grid-cols-2 gap-3 text-sm">
        <div className="flex flex-col gap-1">
          <span className="flex items-center gap-1.5 text-xs text-muted-foreground">
            <Clock className="size-3.5" aria-hidden="true" />
            {t("detail.estimated")}
          </span>
          <span className="font-semibold tabular-nums" data-testid="detail-estimated">
            {formatHours(issue.estimated_hours)}
          </span>
        </div>
        <div className="flex flex-col gap-1">
          <span className="flex items-center gap-1.5 text-xs text-muted-foreground">
            <CheckCircle2 className="size-3.5" aria-hidden="true" />
            {t("detail.spent")}
          </span>
          <span className="font-semibold tabular-nums" data-testid="detail-spent">
            {formatHours(spent)}
          </span>
        </div>
      </div>
    </div>
  );
}

const KIND_ICON = {
  image: <FileImage className="size-5 text-blue-500" aria-hidden="true" />,
  document: <FileText className="size-5 text-red-500" aria-hidden="true" />,
  file: <File className="size-5 text-muted-foreground" aria-hidden="true" />,
};

export function Attachments({
  attachments,
  onOpen,
  onDownload,
}: {
  attachments: Attachment[] | null;
  onOpen: (a: Attachment) => void;
  onDownload: (a: Attachment) => void;
}) {
  const { t } = useTranslation();
  const list = attachments ?? [];
  return (
    <Section title={`${t("detail.attachments")} (${list.length})`} icon={<Paperclip />}>
      {list.length === 0 ? (
        <p className="text-sm text-muted-foreground">{t("detail.no_attachments")}</p>
      ) : (
        <ul className="grid gap-2 sm:grid-cols-2">
          {list.map((a) => {
            const size = formatFileSize((a as Attachment & { filesize?: number }).filesize);
            return (
              <li
                key={a.id}
                className="group flex items-center gap-2 rounded-lg border border-border bg-card p-2 transition-colors hover:bg-accent/50"
                data-testid={`attachment-${a.id}`}
              >
                <button
                  type="button"
                  className="flex min-w-0 flex-1 items-center gap-3 rounded-md p-1 text-left focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring"
                  onClick={() => onOpen(a)}
                >
                  {KIND_ICON[attachmentKind(a.filename)]}
                  <span className="flex min-w-0 flex-col">
                    <span className="truncate text-sm font-medium">{a.filename}</span>
                    <span className="text-xs uppercase text-muted-foreground">
                      {size ?? fileExtension(a.filename)}
                    </span>
                  </span>
                </button>
                <div className="flex shrink-0 gap-1 transition-opacity sm:opacity-0 sm:focus-within:opacity-100 sm:group-hover:opacity-100">
                  <Button
                    variant="ghost"
                    size="icon"
                    className="size-8"
                    title={t("detail.view_open")}
                    aria-label={`${t("detail.view_open")}: ${a.filename}`}
                    onClick={() => onOpen(a)}
                  >
                    <Eye />
                  </Button>
                  <Button
                    variant="ghost"
                    size="icon"
                    className="size-8"
                    title={t("detail.download_as")}
                    aria-label={`${t("detail.download_as")} ${a.filename}`}
                    data-testid={`download-${a.id}`}
                    onClick={() => onDownload(a)}
                  >
                    <Download />
                  </Button>
                </div>
              </li>
            );
          })}
        </ul>
      )}
    </Section>
  );
}

export function Subtasks({
  issue,
  statuses,
  newSubtask,
  onNewSubtaskChange,
  onAdd,
  loading,
  onStatus,
  onNavigate,
  onStartTimer,
}: {
  issue: Issue;
  statuses: NameId[];
  newSubtask: string;
  onNewSubtaskChange: (text: string) => void;
  onAdd: () => void;
  loading: boolean;
  onStatus: (id: number, statusId: number) => void;
  onNavigate: (id: number) => void;
  onStartTimer: (child: Issue) => void;
}) {
  const { t } = useTranslation();
  const children = issue.children;
  return (
    <Section title={`${t("detail.subtasks")} (${children?.length ?? 0})`}>
      {children && children.length === 0 && (
        <p className="text-sm text-muted-foreground">{t("tabrivo.no_subtasks")}</p>
      )}
      {children && children.length > 0 && (
        <ul className="flex flex-col gap-2">
          {children.map((child) => (
            <li
              key={child.id}
              className="flex cursor-pointer items-center gap-2 rounded-lg border border-border bg-card p-2 hover:bg-accent/50"
              data-testid={`subtask-${child.id}`}
              onClick={() => onNavigate(child.id)}
            >
              <Badge variant="outline" className="shrink-0 font-mono">
                #{child.id}
              </Badge>
              <button
                type="button"
                className="min-w-0 flex-1 truncate rounded-sm text-left text-sm focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring"
                onClick={(e) => {
                  e.stopPropagation();
                  onNavigate(child.id);
                }}
              >
                {child.subject}
              </button>
              <div onClick={(e) => e.stopPropagation()} className="shrink-0">
                <StatusSelect
                  statuses={statuses}
                  value={child.status?.id}
                  placeholder={child.status?.name ?? t("common.status")}
                  onChange={(statusId) => onStatus(child.id, statusId)}
                  label={`${t("common.status")} #${child.id}`}
                  testId={`subtask-status-${child.id}`}
                />
              </div>
              <Button
                variant="ghost"
                size="icon"
                className="size-8 shrink-0 text-primary"
                aria-label={`${t("tabrivo.start")} #${child.id}`}
                onClick={(e) => {
                  e.stopPropagation();
                  onStartTimer(child);
                }}
              >
                <Play />
              </Button>
            </li>
          ))}
        </ul>
      )}
      <form
        className="flex gap-2"
        onSubmit={(e) => {
          e.preventDefault();
          onAdd();
        }}
      >
        <Input
          value={newSubtask}
          placeholder={t("detail.new_subtask")}
          aria-label={t("detail.new_subtask")}
          onChange={(e) => onNewSubtaskChange(e.target.value)}
          data-testid="new-subtask"
        />
        <Button
          type="submit"
          size="icon"
          className="shrink-0"
          disabled={loading}
          aria-label={t("common.add")}
          data-testid="add-subtask"
        >
          {loading ? <Loader2 className="animate-spin" /> : <Plus />}
        </Button>
      </form>
    </Section>
  );
}

export function NotesPanel({
  issue,
  note,
  onNoteChange,
  onSend,
  loading,
}: {
  issue: Issue;
  note: string;
  onNoteChange: (text: string) => void;
  onSend: () => void;
  loading: boolean;
}) {
  const { t } = useTranslation();
  const locale = useDateLocale();
  const notes = (issue.journals ?? []).filter((j) => j.notes);
  return (
    <Section title={t("detail.history")} icon={<History />}>
      {notes.length === 0 ? (
        <div className="flex flex-col items-center gap-2 py-6 text-sm text-muted-foreground">
          <History className="size-8 opacity-30" aria-hidden="true" />
          {t("detail.no_notes")}
        </div>
      ) : (
        <ol className="flex flex-col gap-3" data-testid="notes">
          {notes.map((j) => (
            <li key={j.id} className="rounded-lg border border-border bg-card p-3">
              <div className="mb-1 flex items-baseline justify-between gap-2 text-xs">
                <span className="font-semibold">{j.user?.name}</span>
                <time className="text-muted-foreground" dateTime={j.created_on}>
                  {formatNoteDate(j.created_on, locale)}
                </time>
              </div>
              <NotesText text={j.notes ?? ""} className="text-sm" />
            </li>
          ))}
        </ol>
      )}
      <div className="relative">
        <Textarea
          value={note}
          placeholder={t("detail.add_note")}
          aria-label={t("detail.add_note")}
          className="min-h-[90px] resize-none pr-12"
          onChange={(e) => onNoteChange(e.target.value)}
          data-testid="note-input"
        />
        <Button
          size="icon"
          className="absolute bottom-2 right-2 size-8"
          disabled={note === "" || loading}
          aria-label={t("timer.send")}
          onClick={onSend}
          data-testid="send-note"
        >
          <Send />
        </Button>
      </div>
    </Section>
  );
}
