import {
  createContext,
  memo,
  useCallback,
  useContext,
  useMemo,
  useState,
  type CSSProperties,
  type SyntheticEvent,
} from "react";
import {
  AlarmClock,
  Calendar,
  ChevronDown,
  ChevronUp,
  Clock,
  ExternalLink,
  History,
  ListTree,
  Maximize2,
  Play,
  Tag,
  Trash2,
} from "lucide-react";
import { useRedmine, type NameId, type PriorityColors } from "../data/useRedmine";
import { invoke } from "../host";
import { t as translate, useTranslation } from "../i18n";
import {
  Button,
  Card,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
  LazyTooltip,
  Progress,
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
  cn,
  toast,
} from "../kit";
import type { BoardIssue } from "./boardLogic";
import { CardDragContext, useDragState } from "./cardDrag";
import { formatHours, isDueSoon, issueUrl, priorityStyle, progressRatio } from "./cardLogic";
import { CardIcon } from "./CardIcon";
import { Collapse } from "./Collapse";
import { ConfirmDialog, LogTimeDialog } from "./seams";

export interface TaskCardProps {
  task: BoardIssue;
  statuses: NameId[];
  priorityColors: PriorityColors;
  isTimerActive?: boolean;
  isOverlay?: boolean;
  onClick?: (task: BoardIssue) => void;
  onStatusChange?: (issueId: number, statusId: number) => void;
  onStartTimer?: (task: BoardIssue) => void;
  onStartSubtaskTimer?: (child: BoardIssue) => void;
  onEnterTask?: (task: BoardIssue) => void;
  onSubtaskClick?: (childId: number) => void;
  onDelete?: (issueId: number) => void;
}

// Clicks inside the card's controls (and their portals, whose events bubble through React) must
// neither open the card nor start a drag.
const stop = (event: SyntheticEvent) => event.stopPropagation();
const shield = { onClick: stop, onPointerDown: stop, onKeyDown: stop };

/** The texts every card shows or is named by, in the interface language. */
export interface CardTexts {
  role: string;
  untitled: string;
  normal: string;
  dueSoon: string;
  viewSubtasks: string;
  status: string;
  active: string;
  start: string;
  unassigned: string;
  withoutProject: string;
  subtasks: string;
  /** What a screen reader calls the card, from the issue's number and subject. */
  name: (id: number, subject: string) => string;
  menu: (id: number) => string;
  statusOf: (id: number) => string;
}

// Stands for the issue number in a text looked up once and filled in per card.
const ID_MARK = "\u0000";

export function cardTexts(t: typeof translate): CardTexts {
  const withId = (key: string) => {
    const parts = t(key, { id: ID_MARK }).split(ID_MARK);
    return (id: number) => parts.join(String(id));
  };
  const card = withId("a11y_board.card");
  return {
    role: t("a11y_board.card_role"),
    untitled: t("common.untitled"),
    normal: t("common.normal"),
    dueSoon: t("detail.due_soon"),
    viewSubtasks: t("tabrivo.view_subtasks_tabrivo"),
    status: t("common.status"),
    active: t("common.active"),
    start: t("tabrivo.start"),
    unassigned: t("common.unassigned"),
    withoutProject: t("week.without_project"),
    subtasks: t("detail.subtasks"),
    name: (id, subject) => `${card(id)}: ${subject}`,
    menu: withId("a11y_board.card_menu"),
    statusOf: withId("a11y_board.card_status"),
  };
}

/**
 * The board provides the texts once per language. Looked up per card, they were a third of drawing a
 * board's cards, and half of re-rendering them on each new target of a drag.
 */
export const CardTextsContext = createContext<CardTexts>(cardTexts(translate));

function DraggableCard(props: TaskCardProps) {
  const { task } = props;
  const texts = useContext(CardTextsContext);
  const { describedBy } = useContext(CardDragContext);
  const name = useMemo(() => texts.name(task.id, task.subject), [texts, task.id, task.subject]);
  const placeholder = useDragState(useCallback((state) => state.card === task.id, [task.id]));
  const hints = useCardHints();
  return (
    <div
      tabIndex={0}
      // A group, not a button: the card holds buttons of its own, and an interactive element may not
      // contain others. It stays focusable, so the keyboard still picks it up.
      role="group"
      aria-roledescription={texts.role}
      aria-label={name}
      aria-describedby={describedBy}
      onPointerMove={hints.wake}
      onFocus={hints.wakeOnFocus}
      className="relative z-[1] touch-none outline-none focus-visible:ring-2 focus-visible:ring-ring rounded-xl"
      style={placeholder ? PLACEHOLDER : undefined}
      data-testid={`card-${task.id}`}
      data-issue-id={task.id}
      data-drag-card=""
    >
      <CardFace {...props} placeholder={placeholder} hints={hints.on} />
    </div>
  );
}

const PLACEHOLDER: CSSProperties = { opacity: 0.4, zIndex: 0 };

/**
 * Whether the card's tooltips are mounted: from the first pointer move over it outside a drag, or the
 * first focus in it.
 */
function useCardHints() {
  const [on, setOn] = useState(false);
  const { store } = useContext(CardDragContext);
  const wake = on ? undefined : () => store.get().card === null && setOn(true);
  return { on, wake, wakeOnFocus: on ? undefined : () => setOn(true) };
}

type FaceProps = TaskCardProps & { placeholder: boolean; hints?: boolean };

const CardFace = memo(function CardFace({
  task,
  statuses,
  priorityColors,
  isTimerActive = false,
  isOverlay = false,
  placeholder,
  hints = false,
  onClick,
  onStatusChange,
  onStartTimer,
  onStartSubtaskTimer,
  onEnterTask,
  onSubtaskClick,
  onDelete,
}: FaceProps) {
  const texts = useContext(CardTextsContext);
  const [expanded, setExpanded] = useState(false);
  const [subtasksOpen, setSubtasksOpen] = useState(false);
  // The menu, with the card's own data-hook copy, is mounted the first time it is opened.
  const [menuUsed, setMenuUsed] = useState(false);

  const style = priorityStyle(task.priority, priorityColors);
  const dueSoon = isDueSoon(task.due_date);
  const estimated = task.estimated_hours ?? 0;
  const spent = task.spent_hours ?? 0;
  const ratio = progressRatio(spent, estimated);
  const assignee = task.assigned_to?.name || texts.unassigned;
  const children = task.children ?? [];

  return (
    <Card
      onClick={() => onClick?.(task)}
      className={cn(
        "group relative cursor-grab overflow-hidden border-border p-3 pl-4 text-left transition-[box-shadow,border-color,transform] active:scale-[0.98] md:pl-5",
        "hover:border-primary/40 hover:shadow-md",
        placeholder && "border-2 border-dashed border-primary bg-primary/5 shadow-none grayscale",
        !placeholder && isTimerActive && "border-green-500 ring-2 ring-green-500/60",
        !placeholder && !isTimerActive && dueSoon && "border-orange-400 bg-orange-500/5",
        isOverlay && "shadow-xl",
      )}
      data-testid={isOverlay ? "drag-overlay-card" : "task-card"}
      data-placeholder={placeholder || undefined}
    >
      {!placeholder && (
        <span
          aria-hidden
          className="absolute top-0 bottom-0 left-0 w-1 md:w-1.5"
          style={{ backgroundColor: isTimerActive ? "#22c55e" : style.accent }}
        />
      )}
      <div className="flex items-start gap-2">
        <div className="min-w-0 flex-1">
          <div className="mb-1 flex flex-wrap items-center gap-1.5">
            {/* Darker than the muted grey, which falls short of 4.5:1 on a due-soon card's orange. */}
            <span className="font-mono text-xs text-foreground/70">#{task.id}</span>
            {dueSoon && (
              <LazyTooltip on={hints} content={texts.dueSoon} svg>
                <AlarmClock className="size-3.5 animate-pulse-brief text-orange-500" data-testid="due-soon" />
              </LazyTooltip>
            )}
            <span
              className="rounded-md border px-1.5 py-0.5 text-[10px] font-semibold"
              style={style.badge}
              data-testid="priority-badge"
            >
              {task.priority?.name || texts.normal}
            </span>
          </div>
          <p
            className="line-clamp-2 text-sm leading-snug font-medium [overflow-wrap:anywhere] md:line-clamp-none"
            data-testid="card-subject"
          >
            {task.subject || texts.untitled}
          </p>
        </div>
        <div className="flex shrink-0 items-center" {...shield}>
          <LazyTooltip on={hints} content={texts.viewSubtasks}>
            <Button
              variant="ghost"
              size="icon"
              className="size-7"
              onClick={() => onEnterTask?.(task)}
              aria-label={texts.viewSubtasks}
              data-testid="enter-task"
            >
              <CardIcon name="grid" />
            </Button>
          </LazyTooltip>
          {menuUsed ? (
            <DropdownMenu defaultOpen>
              <DropdownMenuTrigger asChild>
                <Button
                  variant="ghost"
                  size="icon"
                  className="size-7"
                  aria-label={texts.menu(task.id)}
                  data-testid="card-menu"
                >
                  <CardIcon name="menu" />
                </Button>
              </DropdownMenuTrigger>
              <CardMenu
                task={task}
                expanded={expanded}
                onToggleDetails={() => setExpanded((e) => !e)}
                onDelete={onDelete}
              />
            </DropdownMenu>
          ) : (
            <Button
              variant="ghost"
              size="icon"
              className="size-7"
              aria-label={texts.menu(task.id)}
              aria-haspopup="menu"
              onClick={() => setMenuUsed(true)}
              data-testid="card-menu"
            >
              <CardIcon name="menu" />
            </Button>
          )}
        </div>
      </div>

      <div className="mt-2 flex items-center gap-2" {...shield}>
        <StatusSelect
          issue={task}
          statuses={statuses}
          onStatusChange={onStatusChange}
          label={texts.statusOf(task.id)}
          placeholder={texts.status}
          className="h-8 flex-1 text-xs"
          data-testid="status-select"
        />
        {isTimerActive ? (
          <Button
            size="sm"
            disabled
            className="h-8 bg-green-600 text-white disabled:opacity-100"
            data-testid="timer-active"
          >
            <span className="size-2 animate-pulse-brief rounded-full bg-white" />
            {texts.active}
          </Button>
        ) : (
          <Button
            size="sm"
            variant="outline"
            className="h-8"
            onClick={() => onStartTimer?.(task)}
            data-testid="start-timer"
          >
            <CardIcon name="play" />
            {texts.start}
          </Button>
        )}
      </div>

      <Collapse open={expanded} data-testid="card-details">
        <div className="mt-3 flex flex-col gap-2 border-t border-border pt-3 text-xs">
          <div className="flex flex-wrap gap-1.5">
            <span className="inline-flex items-center gap-1 rounded-md bg-muted px-2 py-0.5">
              <Tag className="size-3" />
              {task.project?.name || texts.withoutProject}
            </span>
            {task.due_date && (
              <span
                className={cn(
                  "inline-flex items-center gap-1 rounded-md bg-muted px-2 py-0.5",
                  dueSoon && "bg-orange-500/10 text-orange-600",
                )}
                data-testid="due-chip"
              >
                <Calendar className="size-3" />
                {task.due_date}
              </span>
            )}
          </div>
          {children.length > 0 && (
            <div {...shield}>
              <button
                type="button"
                onClick={() => setSubtasksOpen((open) => !open)}
                className="flex w-full items-center gap-1.5 rounded-md px-1 py-1 font-medium hover:bg-accent"
                data-testid="subtasks-toggle"
              >
                <ListTree className="size-3.5" />
                {texts.subtasks} ({children.length})
                {subtasksOpen ? (
                  <ChevronUp className="ml-auto size-3.5" />
                ) : (
                  <ChevronDown className="ml-auto size-3.5" />
                )}
              </button>
              <Collapse open={subtasksOpen}>
                <ul className="mt-1 flex max-h-40 flex-col gap-1 overflow-y-auto">
                  {children.map((child) => (
                    <SubtaskRow
                      key={child.id}
                      child={child}
                      statuses={statuses}
                      onStatusChange={onStatusChange}
                      onEnterTask={onEnterTask}
                      onSubtaskClick={onSubtaskClick}
                      onStartSubtaskTimer={onStartSubtaskTimer}
                    />
                  ))}
                </ul>
              </Collapse>
            </div>
          )}
          {estimated > 0 && (
            <div className="flex flex-col gap-1">
              <div className="flex items-center gap-1.5">
                <Clock className="size-3" />
                <span>
                  {spent.toFixed(2)}h / {formatHours(estimated)}h
                </span>
                <span className={cn("ml-auto font-semibold", ratio > 100 && "text-destructive-text")}>
                  {Math.round(ratio)}%
                </span>
              </div>
              <Progress
                value={Math.min(ratio, 100)}
                className="h-1"
                indicatorClassName={ratio > 100 ? "bg-destructive" : "bg-primary"}
              />
            </div>
          )}
          <div className="flex items-center gap-2">
            <span className="flex size-6 items-center justify-center rounded-full bg-primary/15 text-[11px] font-bold text-primary uppercase">
              {assignee.charAt(0)}
            </span>
            <span className="truncate" data-testid="card-assignee">
              {assignee}
            </span>
          </div>
        </div>
      </Collapse>
    </Card>
  );
});

interface StatusSelectProps {
  issue: BoardIssue;
  statuses: NameId[];
  onStatusChange?: (issueId: number, statusId: number) => void;
  label: string;
  placeholder: string;
  className: string;
  "data-testid"?: string;
}

const TRIGGER =
  "flex w-full items-center justify-between gap-2 whitespace-nowrap rounded-md border border-input bg-transparent px-3 py-2 shadow-sm focus:outline-none focus-visible:ring-1 focus-visible:ring-ring";

/**
 * A card's status: drawn as a plain button with the status name until first used, then the full select,
 * opened at once. A board of a hundred cards thus mounts no select that nobody opens.
 */
function StatusSelect({
  issue,
  statuses,
  onStatusChange,
  label,
  placeholder,
  className,
  ...rest
}: StatusSelectProps) {
  const [open, setOpen] = useState<boolean | null>(null);
  const value = issue.status ? String(issue.status.id) : "";
  if (open === null) {
    const shown = statuses.find((s) => String(s.id) === value)?.name ?? null;
    return (
      <button
        type="button"
        role="combobox"
        aria-expanded={false}
        aria-label={label}
        className={cn(TRIGGER, !shown && "text-muted-foreground", className)}
        onClick={() => setOpen(true)}
        onKeyDown={(event) => {
          if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
          event.preventDefault();
          setOpen(true);
        }}
        {...rest}
      >
        <span className="line-clamp-1">{shown ?? placeholder}</span>
        <CardIcon name="chevron" muted={!shown} />
      </button>
    );
  }
  return (
    <Select
      open={open}
      onOpenChange={setOpen}
      value={value}
      onValueChange={(next) => next && onStatusChange?.(issue.id, parseInt(next, 10))}
    >
      <SelectTrigger className={className} aria-label={label} {...rest}>
        <SelectValue placeholder={placeholder} />
      </SelectTrigger>
      <SelectContent {...shield}>
        {statuses.map((status) => (
          <SelectItem key={status.id} value={String(status.id)}>
            {status.name}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}

interface SubtaskRowProps {
  child: BoardIssue;
  statuses: NameId[];
  onStatusChange?: (issueId: number, statusId: number) => void;
  onEnterTask?: (task: BoardIssue) => void;
  onSubtaskClick?: (childId: number) => void;
  onStartSubtaskTimer?: (child: BoardIssue) => void;
}

function SubtaskRow({
  child,
  statuses,
  onStatusChange,
  onEnterTask,
  onSubtaskClick,
  onStartSubtaskTimer,
}: SubtaskRowProps) {
  const { t } = useTranslation();
  return (
    <li
      className="flex items-center gap-1 rounded-md bg-muted/50 px-1.5 py-1"
      data-testid={`subtask-${child.id}`}
    >
      <button
        type="button"
        className="min-w-0 flex-1 truncate text-left hover:underline"
        onClick={() => onSubtaskClick?.(child.id)}
      >
        {child.subject}
      </button>
      <StatusSelect
        issue={child}
        statuses={statuses}
        onStatusChange={onStatusChange}
        label={t("a11y_board.card_status", { id: child.id })}
        placeholder={child.status?.name || t("common.status")}
        className="h-6 w-24 px-1.5 text-[10px]"
      />
      <Button
        variant="ghost"
        size="icon"
        className="size-6"
        onClick={() => onEnterTask?.(child)}
        aria-label={t("tabrivo.view_subtasks_tabrivo")}
      >
        <Maximize2 />
      </Button>
      <Button
        variant="ghost"
        size="icon"
        className="size-6"
        onClick={() => onStartSubtaskTimer?.(child)}
        aria-label={t("tabrivo.start")}
      >
        <Play />
      </Button>
    </li>
  );
}

interface CardMenuProps {
  task: BoardIssue;
  expanded: boolean;
  onToggleDetails: () => void;
  onDelete?: (issueId: number) => void;
}

/** The card's menu with the actions it carries out itself, and the dialogs they open. */
function CardMenu({ task, expanded, onToggleDetails, onDelete }: CardMenuProps) {
  const { t } = useTranslation();
  const { config, deleteIssue } = useRedmine();
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [logOpen, setLogOpen] = useState(false);

  const openInBrowser = () => {
    if (!config?.url) return;
    invoke("open_browser", { url: issueUrl(config.url, task.id) }).catch(() =>
      toast.error(t("errors.open_browser_error")),
    );
  };

  const confirmDelete = () => {
    deleteIssue(task.id)
      .then(() => {
        toast.success(t("detail.task_deleted"));
        onDelete?.(task.id);
      })
      .catch((error: unknown) =>
        toast.error(
          t("common.error_msg", { message: error instanceof Error ? error.message : String(error) }),
        ),
      );
  };

  return (
    <>
      <DropdownMenuContent align="end" {...shield}>
        <DropdownMenuItem onSelect={onToggleDetails} data-testid="menu-details">
          {expanded ? <ChevronUp /> : <ChevronDown />}
          {t("common.details")}
        </DropdownMenuItem>
        <DropdownMenuItem onSelect={() => setLogOpen(true)}>
          <History />
          {t("common.log_time")}
        </DropdownMenuItem>
        <DropdownMenuItem onSelect={openInBrowser} data-testid="menu-open-browser">
          <ExternalLink />
          {t("common.view_in_redmine")}
        </DropdownMenuItem>
        <DropdownMenuSeparator />
        <DropdownMenuItem
          onSelect={() => setConfirmOpen(true)}
          className="text-destructive-text focus:bg-destructive/10 focus:text-destructive-text"
        >
          <Trash2 />
          {t("common.delete")}
        </DropdownMenuItem>
      </DropdownMenuContent>
      <ConfirmDialog
        open={confirmOpen}
        onOpenChange={setConfirmOpen}
        onConfirm={confirmDelete}
        title={t("detail.delete_task_title")}
        description={t("detail.delete_task_desc", { id: task.id })}
        confirmText={t("common.yes_delete")}
        variant="destructive"
      />
      <LogTimeDialog
        open={logOpen}
        onOpenChange={setLogOpen}
        task={task}
        onLogged={() => window.location.reload()}
      />
    </>
  );
}

export const TaskCard = memo(function TaskCard(props: TaskCardProps) {
  return props.isOverlay ? <CardFace {...props} placeholder={false} /> : <DraggableCard {...props} />;
});
TaskCard.displayName = "TaskCard";
