// One Redmine issue in full: read it, change its status and its subtasks', edit its
// subject and description, add notes and subtasks, see its attachments, move to its
// parent or a subtask, and start timers.
import { useEffect, useRef, useState } from "react";
import { ChevronLeft, CornerLeftUp, History, List, ListTree, Pencil, Play, X } from "lucide-react";
import type { Issue } from "../data/useRedmine";
import { useTranslation } from "../i18n";
import {
  Badge,
  Button,
  cn,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogTitle,
  Input,
  Skeleton,
  Textarea,
} from "../kit";
import {
  Attachments,
  InfoCard,
  NarrowTiles,
  NotesPanel,
  Section,
  StatusSelect,
  Subtasks,
} from "./IssueDetailSections";
import { NotesText } from "./NotesText";
import { useIssueDetail, type DetailTab, type IssueDetailState } from "./useIssueDetail";

export interface IssueDetailDialogProps {
  issueId: number | null;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onStartTimer: (issue: Issue) => void;
  onNavigate: (issueId: number) => void;
}

export function IssueDetailDialog({
  issueId,
  open,
  onOpenChange,
  onStartTimer,
  onNavigate,
}: IssueDetailDialogProps) {
  const { t } = useTranslation();
  const state = useIssueDetail(issueId, open, onOpenChange);
  const { issue, preview, closePreview } = state;

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        data-testid="issue-detail-dialog"
        className="flex h-[100dvh] max-h-[100dvh] w-full max-w-5xl flex-col gap-0 overflow-hidden p-0 sm:rounded-none md:h-auto md:max-h-[95vh] md:rounded-xl"
        onEscapeKeyDown={(event) => {
          // Escape closes the picture first, then the dialog.
          if (preview) {
            event.preventDefault();
            closePreview();
          }
        }}
      >
        {issue ? (
          <LoadedIssue
            issue={issue}
            state={state}
            onClose={() => onOpenChange(false)}
            onStartTimer={onStartTimer}
            onNavigate={onNavigate}
          />
        ) : (
          <>
            <DialogTitle className="sr-only">{t("detail.title")}</DialogTitle>
            <DialogDescription className="sr-only">{state.loading ? "Loading..." : ""}</DialogDescription>
            {state.loading && <DetailSkeleton />}
          </>
        )}
        <ImagePreview src={preview} onClose={closePreview} />
      </DialogContent>
    </Dialog>
  );
}

function LoadedIssue({
  issue,
  state,
  onClose,
  onStartTimer,
  onNavigate,
}: {
  issue: Issue;
  state: IssueDetailState;
  onClose: () => void;
  onStartTimer: (issue: Issue) => void;
  onNavigate: (issueId: number) => void;
}) {
  const { t } = useTranslation();
  const { tab, editing, editForm, setEditForm } = state;
  // Below 1024 px the bottom bar's tab decides which blocks show; from 1024 px all of them do.
  const inTab = (...tabs: DetailTab[]) => cn(tabs.includes(tab) ? "flex" : "hidden", "lg:flex");

  return (
    <>
      <header className="flex flex-col gap-3 border-b border-border px-4 py-4 md:px-6">
        <div className="flex flex-wrap items-center gap-2 pr-8">
          <Button
            variant="ghost"
            size="icon"
            className="size-8 md:hidden"
            aria-label={t("common.close")}
            onClick={onClose}
          >
            <ChevronLeft />
          </Button>
          {issue.parent && (
            <Button
              variant="outline"
              size="sm"
              className="h-7 max-w-[14rem] gap-1 text-xs"
              data-testid="detail-parent"
              onClick={() => onNavigate(issue.parent!.id)}
            >
              <CornerLeftUp aria-hidden="true" />
              <span className="truncate">
                {(issue.parent as { subject?: string }).subject ??
                  `${t("detail.parent")} #${issue.parent.id}`}
              </span>
            </Button>
          )}
          <Badge variant="secondary" className="font-mono" data-testid="detail-id">
            #{issue.id}
          </Badge>
          <StatusSelect
            statuses={state.statuses}
            value={issue.status?.id}
            placeholder={t("common.status")}
            onChange={(statusId) => void state.changeStatus(issue.id, statusId)}
            label={t("common.status")}
            testId="detail-status"
          />
          <div className="ml-auto flex gap-2">
            {editing ? (
              <>
                <Button variant="outline" size="sm" onClick={() => state.setEditing(false)}>
                  {t("common.cancel")}
                </Button>
                <Button
                  size="sm"
                  className="bg-green-600 text-white hover:bg-green-700"
                  onClick={() => void state.saveEdit()}
                  data-testid="detail-save"
                >
                  {t("detail.save_changes")}
                </Button>
              </>
            ) : (
              <Button
                variant="outline"
                size="sm"
                onClick={() => state.setEditing(true)}
                data-testid="detail-edit"
              >
                <Pencil />
                {t("detail.edit_task")}
              </Button>
            )}
          </div>
        </div>
        <div className="flex flex-col gap-1">
          {editing ? (
            <>
              <DialogTitle className="sr-only">{issue.subject}</DialogTitle>
              <Input
                value={editForm.subject}
                aria-label={t("detail.subject")}
                className="text-lg font-bold"
                onChange={(e) => setEditForm({ ...editForm, subject: e.target.value })}
                data-testid="edit-subject"
              />
            </>
          ) : (
            <DialogTitle className="text-xl font-bold leading-tight md:text-2xl" data-testid="detail-subject">
              {issue.subject}
            </DialogTitle>
          )}
          <DialogDescription data-testid="detail-project">
            {t("common.project")}: {issue.project?.name ?? "N/A"}
          </DialogDescription>
        </div>
      </header>

      <div className="min-h-0 flex-1 overflow-y-auto px-4 py-5 md:px-6">
        <div className="grid gap-6 lg:grid-cols-12">
          <div className="flex flex-col gap-6 lg:col-span-7">
            <div className={cn(tab === "subtasks" && "hidden", "md:hidden")}>
              <NarrowTiles issue={issue} colors={state.colors} />
            </div>
            <div className={cn("flex-col gap-6", inTab("details"))}>
              <Section title={t("common.description")}>
                {editing ? (
                  <Textarea
                    value={editForm.description}
                    aria-label={t("common.description")}
                    className="min-h-[160px]"
                    onChange={(e) => setEditForm({ ...editForm, description: e.target.value })}
                    data-testid="edit-description"
                  />
                ) : issue.description ? (
                  <NotesText text={issue.description} className="text-sm leading-relaxed" />
                ) : (
                  <p className="text-sm italic text-muted-foreground">{t("detail.no_description")}</p>
                )}
              </Section>
              <Attachments
                attachments={issue.attachments}
                onOpen={(a) => void state.openAttachment(a)}
                onDownload={(a) => void state.downloadAttachment(a)}
              />
            </div>
            <div className={cn("flex-col", inTab("subtasks"))} data-testid="subtasks-section">
              <Subtasks
                issue={issue}
                statuses={state.statuses}
                newSubtask={state.newSubtask}
                onNewSubtaskChange={state.setNewSubtask}
                onAdd={() => void state.addSubtask()}
                loading={state.loading}
                onStatus={(id, statusId) => void state.changeStatus(id, statusId)}
                onNavigate={onNavigate}
                onStartTimer={onStartTimer}
              />
            </div>
          </div>
          <div className="flex flex-col gap-6 lg:col-span-5">
            <div className={cn("flex-col", inTab("details"))}>
              <InfoCard issue={issue} colors={state.colors} />
            </div>
            <div className={cn("flex-col", inTab("history"))}>
              <NotesPanel
                issue={issue}
                note={state.note}
                onNoteChange={state.setNote}
                onSend={() => void state.sendNote()}
                loading={state.loading}
              />
            </div>
            <Button
              size="lg"
              className="hidden h-12 gap-2 text-base font-bold lg:flex"
              onClick={() => onStartTimer(issue)}
            >
              <Play />
              {t("detail.start_main_timer")}
            </Button>
          </div>
        </div>
      </div>

      <BottomBar tab={tab} onTab={state.setTab} onStartTimer={() => onStartTimer(issue)} />
    </>
  );
}

const TABS: { id: DetailTab; key: string; icon: typeof List }[] = [
  { id: "details", key: "common.details", icon: List },
  { id: "subtasks", key: "detail.subtasks", icon: ListTree },
  { id: "history", key: "detail.history", icon: History },
];

function BottomBar({
  tab,
  onTab,
  onStartTimer,
}: {
  tab: DetailTab;
  onTab: (tab: DetailTab) => void;
  onStartTimer: () => void;
}) {
  const { t } = useTranslation();
  return (
    <nav className="flex flex-col gap-2 border-t border-border bg-background px-4 py-3 lg:hidden">
      <div className="grid grid-cols-3 gap-1">
        {TABS.map(({ id, key, icon: Icon }) => (
          <button
            key={id}
            type="button"
            aria-pressed={tab === id}
            className={cn(
              "flex flex-col items-center gap-1 rounded-md py-1.5 text-xs font-medium transition-colors focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring",
              tab === id ? "text-primary" : "text-muted-foreground hover:text-foreground",
            )}
            onClick={() => onTab(id)}
            data-testid={`detail-tab-${id}`}
          >
            <Icon className="size-5" aria-hidden="true" />
            {t(key)}
          </button>
        ))}
      </div>
      <Button className="w-full gap-2 font-bold" onClick={onStartTimer}>
        <Play />
        {t("detail.start_main_timer")}
      </Button>
    </nav>
  );
}

const PREVIEW_FADE_MS = 200;

/** The picture over the dialog; CSS animations, so it fades even where animation frames are throttled. */
function ImagePreview({ src, onClose }: { src: string | null; onClose: () => void }) {
  const { t } = useTranslation();
  const [shown, setShown] = useState<string | null>(null);
  const opener = useRef<Element | null>(null);
  const leaving = shown !== null && src === null;

  useEffect(() => {
    if (src) {
      opener.current ??= document.activeElement;
      // The shown picture follows the chosen one; only its closing waits for the animation.
      // eslint-disable-next-line react-hooks/set-state-in-effect
      setShown(src);
      return;
    }
    const timer = setTimeout(() => {
      setShown(null);
      if (opener.current instanceof HTMLElement) opener.current.focus();
      opener.current = null;
    }, PREVIEW_FADE_MS);
    return () => clearTimeout(timer);
  }, [src]);

  if (!shown) return null;
  return (
    <div
      className={cn(
        "fixed inset-0 z-[60] flex items-center justify-center bg-black/95 p-4 duration-200 fill-mode-forwards md:p-10",
        leaving ? "animate-out fade-out-0" : "animate-in fade-in-0",
      )}
      onClick={onClose}
      data-testid="image-preview"
    >
      <img
        src={shown}
        alt=""
        className={cn(
          "max-h-full max-w-full object-contain duration-200 fill-mode-forwards",
          leaving ? "animate-out zoom-out-90" : "animate-in zoom-in-90",
        )}
      />
      <Button
        variant="secondary"
        size="icon"
        className="absolute right-4 top-4 rounded-full"
        aria-label={t("common.close")}
        ref={(button) => button?.focus()}
        onClick={onClose}
      >
        <X />
      </Button>
    </div>
  );
}

function DetailSkeleton() {
  return (
    <div className="flex flex-1 flex-col gap-6 p-6" data-testid="detail-skeleton" aria-hidden="true">
      <div className="flex gap-2">
        <Skeleton className="h-7 w-16" />
        <Skeleton className="h-7 w-28" />
        <Skeleton className="ml-auto h-7 w-24" />
      </div>
      <Skeleton className="h-8 w-3/4" />
      <Skeleton className="h-4 w-1/3" />
      <div className="grid gap-6 lg:grid-cols-12">
        <div className="flex flex-col gap-4 lg:col-span-7">
          <Skeleton className="h-4 w-24" />
          <Skeleton className="h-24 w-full" />
          <div className="grid gap-2 sm:grid-cols-2">
            <Skeleton className="h-14" />
            <Skeleton className="h-14" />
          </div>
        </div>
        <div className="flex flex-col gap-4 lg:col-span-5">
          <Skeleton className="h-28 w-full" />
          <Skeleton className="h-40 w-full" />
        </div>
      </div>
    </div>
  );
}
