// The form that creates an issue: in a project of the user's choice, in the board's
// project (locked), or as a subtask of the board's current parent.
import { useCallback, useEffect, useState, type ReactNode } from "react";
import {
  CheckCircle2,
  ChevronLeft,
  Clock,
  Flag,
  Link2,
  Loader2,
  Lock,
  Plus,
  Tag,
  User as UserIcon,
} from "lucide-react";
import { useRedmine, type NameId, type Project, type User } from "../data/useRedmine";
import { useTranslation } from "../i18n";
import {
  Button,
  cn,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Input,
  Label,
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
  Textarea,
  toast,
} from "../kit";
import {
  buildIssueData,
  defaultPriorityId,
  initialForm,
  NONE,
  trackerAfterLoad,
  type CreateIssueForm,
  type ParentRef,
} from "./createIssueForm";
import { DateField } from "./DateField";
import { useLatestRequest } from "./latestRequest";

export interface CreateIssueDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  projectId: number | undefined;
  projects: Project[];
  onCreated: () => void;
  parentIssue: ParentRef | null;
  lockProject?: boolean;
}

interface Choices {
  statuses: NameId[];
  priorities: NameId[];
  users: User[];
}

const NO_CHOICES: Choices = { statuses: [], priorities: [], users: [] };

export function CreateIssueDialog({
  open,
  onOpenChange,
  projectId,
  projects,
  onCreated,
  parentIssue,
  lockProject = false,
}: CreateIssueDialogProps) {
  const { t } = useTranslation();
  const { isRedmineReady, loading, getStatuses, getPriorities, getUsers, getProjectDetails, createIssue } =
    useRedmine();
  const [form, setForm] = useState<CreateIssueForm>(() => initialForm(projectId, parentIssue, new Date()));
  const [choices, setChoices] = useState<Choices>(NO_CHOICES);
  const [trackers, setTrackers] = useState<NameId[]>([]);
  const [categories, setCategories] = useState<NameId[]>([]);
  const beginDetails = useLatestRequest();
  const set = (patch: Partial<CreateIssueForm>) => setForm((f) => ({ ...f, ...patch }));

  const loadProjectDetails = useCallback(
    (id: string) => {
      const isLatest = beginDetails();
      getProjectDetails(id).then(
        (project) => {
          // Only the project chosen last may fill the lists.
          if (!isLatest()) return;
          const nextTrackers = project.trackers ?? [];
          setTrackers(nextTrackers);
          setCategories(project.issue_categories ?? []);
          setForm((f) => ({ ...f, tracker_id: trackerAfterLoad(f.tracker_id, nextTrackers) }));
        },
        () => {},
      );
    },
    [beginDetails, getProjectDetails],
  );

  const parentId = parentIssue?.id;
  useEffect(() => {
    if (!open) return;
    const fresh = initialForm(projectId, parentIssue, new Date());
    // Each opening starts from a fresh form, whatever the last one left.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setForm(fresh);
    setTrackers([]);
    setCategories([]);
    if (!isRedmineReady) return;
    let current = true;
    Promise.all([getStatuses(), getPriorities(), getUsers()]).then(
      ([statuses, priorities, users]) => {
        if (!current) return;
        setChoices({ statuses: statuses ?? [], priorities: priorities ?? [], users: users ?? [] });
        setForm((f) => ({
          ...f,
          status_id: f.status_id || (statuses?.[0] ? String(statuses[0].id) : ""),
          priority_id: f.priority_id || defaultPriorityId(priorities ?? []),
        }));
      },
      () => {},
    );
    if (fresh.project_id !== "") loadProjectDetails(fresh.project_id);
    return () => {
      current = false;
    };
    // The opening steps run again only for these; the parent is compared by id.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, projectId, parentId, isRedmineReady]);

  const chooseProject = (id: string) => {
    set({ project_id: id, tracker_id: "", category_id: NONE });
    loadProjectDetails(id);
  };

  const submit = async () => {
    const check = buildIssueData(form);
    if (!check.ok) {
      toast.error(t(check.errorKey));
      return;
    }
    try {
      await createIssue(check.data);
      toast.success(t(parentIssue ? "detail.subtask_created" : "detail.task_created"));
      onCreated();
      onOpenChange(false);
    } catch (failure) {
      toast.error(t("common.error_msg", { message: (failure as Error).message }));
    }
  };

  const texts = openerTexts(parentIssue, lockProject, t);
  const userName = (u: User) => `${u.firstname ?? ""} ${u.lastname ?? ""}`;

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        data-testid="create-issue-dialog"
        className="flex h-[100dvh] max-h-[100dvh] w-full max-w-3xl flex-col gap-0 overflow-hidden p-0 sm:rounded-none md:h-auto md:max-h-[95vh] md:rounded-xl"
      >
        <DialogHeader className="flex-row items-center gap-3 space-y-0 border-b border-border px-5 py-4 text-left">
          <Button
            variant="ghost"
            size="icon"
            className="shrink-0 md:hidden"
            aria-label={t("common.close")}
            onClick={() => onOpenChange(false)}
          >
            <ChevronLeft />
          </Button>
          <div className="min-w-0 space-y-1">
            <DialogTitle className="text-xl font-bold">{texts.title}</DialogTitle>
            <DialogDescription>{texts.description}</DialogDescription>
          </div>
        </DialogHeader>

        <div className="min-h-0 flex-1 overflow-y-auto px-5 py-5">
          <div className="grid gap-6 md:grid-cols-2">
            <div className="flex flex-col gap-4">
              <Field
                id="create-project"
                label={t("detail.dest_project")}
                adornment={lockProject ? <Lock className="size-3.5" data-testid="project-lock" /> : null}
              >
                <Select value={form.project_id} onValueChange={chooseProject} disabled={lockProject}>
                  <SelectTrigger
                    id="create-project"
                    data-testid="create-project"
                    className={cn(lockProject && "opacity-60")}
                  >
                    <SelectValue placeholder={t("detail.select_project")} />
                  </SelectTrigger>
                  <SelectContent>
                    {projects.map((p) => (
                      <SelectItem key={p.id} value={String(p.id)}>
                        {p.name}
                      </SelectItem>
                    ))}
                  </SelectContent>
                </Select>
              </Field>
              {parentIssue && (
                <div className="flex flex-col gap-1.5" data-testid="create-parent">
                  <span className="text-sm font-medium">{t("detail.parent_task")}</span>
                  <div className="flex items-center gap-2 rounded-md border border-border bg-muted/50 px-3 py-2 text-sm">
                    <Link2 className="size-4 shrink-0 text-primary" aria-hidden="true" />
                    <span className="truncate">
                      #{parentIssue.id}: {parentIssue.subject}
                    </span>
                  </div>
                </div>
              )}
              <Field id="create-subject" label={t("detail.subject")}>
                <Input
                  id="create-subject"
                  value={form.subject}
                  placeholder={t("detail.task_title")}
                  onChange={(e) => set({ subject: e.target.value })}
                />
              </Field>
              <Field id="create-description" label={t("common.description")}>
                <Textarea
                  id="create-description"
                  value={form.description}
                  placeholder={t("detail.write_details")}
                  className="min-h-[140px] resize-y"
                  onChange={(e) => set({ description: e.target.value })}
                />
              </Field>
            </div>

            <div className="grid content-start gap-4 rounded-xl bg-muted/50 p-4 sm:grid-cols-2">
              <ChoiceField
                id="create-tracker"
                icon={<Tag />}
                label={t("detail.type")}
                value={form.tracker_id}
                onChange={(v) => set({ tracker_id: v })}
                items={trackers.map((tr) => [String(tr.id), tr.name ?? ""])}
              />
              <ChoiceField
                id="create-status"
                icon={<CheckCircle2 />}
                label={t("common.status")}
                value={form.status_id}
                onChange={(v) => set({ status_id: v })}
                items={choices.statuses.map((s) => [String(s.id), s.name ?? ""])}
              />
              <ChoiceField
                id="create-priority"
                icon={<Flag />}
                label={t("common.priority")}
                value={form.priority_id}
                onChange={(v) => set({ priority_id: v })}
                items={choices.priorities.map((p) => [String(p.id), p.name ?? ""])}
              />
              <ChoiceField
                id="create-assignee"
                icon={<UserIcon />}
                label={t("common.assigned_to")}
                value={form.assigned_to_id}
                onChange={(v) => set({ assigned_to_id: v })}
                noneLabel={t("common.unassigned")}
                items={choices.users.map((u) => [String(u.id), userName(u)])}
              />
              <ChoiceField
                id="create-category"
                label={t("common.category")}
                value={form.category_id}
                onChange={(v) => set({ category_id: v })}
                noneLabel={t("common.none")}
                items={categories.map((c) => [String(c.id), c.name ?? ""])}
              />
              <Field id="create-estimate" label={t("detail.estimated")} icon={<Clock />}>
                <Input
                  id="create-estimate"
                  value={form.estimated_hours}
                  placeholder="hh:mm"
                  onChange={(e) => set({ estimated_hours: e.target.value })}
                />
              </Field>
              <DateField
                id="create-start-date"
                label={t("common.start_date")}
                value={form.start_date}
                onChange={(d) => set({ start_date: d })}
              />
              <DateField
                id="create-due-date"
                label={t("detail.maturity")}
                value={form.due_date}
                onChange={(d) => set({ due_date: d })}
              />
            </div>
          </div>
        </div>

        <DialogFooter className="flex-row justify-between gap-2 border-t border-border px-5 py-4 sm:justify-between">
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {t("common.cancel")}
          </Button>
          <Button onClick={() => void submit()} disabled={loading} data-testid="create-submit">
            {loading ? <Loader2 className="animate-spin" /> : <Plus />}
            {texts.submit}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

function openerTexts(parent: ParentRef | null, lockProject: boolean, t: (key: string) => string) {
  if (parent) {
    return {
      title: t("detail.new_subtask_text"),
      description: t("detail.creating_subtask_for") + parent.subject,
      submit: t("detail.create_subtask"),
    };
  }
  if (lockProject) {
    return {
      title: t("tabrivo.add_task"),
      description: t("detail.adding_task_actual_project"),
      submit: t("tabrivo.add_task"),
    };
  }
  return {
    title: t("common.new_issue"),
    description: t("detail.create_new_issue_redmine"),
    submit: t("tabrivo.add_task"),
  };
}

function Field({
  id,
  label,
  icon,
  adornment,
  children,
}: {
  id: string;
  label: string;
  icon?: ReactNode;
  adornment?: ReactNode;
  children: ReactNode;
}) {
  return (
    <div className="flex flex-col gap-1.5">
      <Label
        htmlFor={id}
        className="flex items-center gap-1.5 [&_svg]:size-3.5 [&_svg]:text-muted-foreground"
      >
        {icon && <span aria-hidden="true">{icon}</span>}
        {label}
        {adornment}
      </Label>
      {children}
    </div>
  );
}

function ChoiceField({
  id,
  icon,
  label,
  value,
  onChange,
  items,
  noneLabel,
}: {
  id: string;
  icon?: ReactNode;
  label: string;
  value: string;
  onChange: (value: string) => void;
  items: [string, string][];
  noneLabel?: string;
}) {
  return (
    <Field id={id} label={label} icon={icon}>
      <Select value={value} onValueChange={onChange}>
        <SelectTrigger id={id} data-testid={id} className="bg-background">
          <SelectValue placeholder={label} />
        </SelectTrigger>
        <SelectContent>
          {noneLabel !== undefined && (
            <SelectItem value={NONE}>
              <span className="italic">{noneLabel}</span>
            </SelectItem>
          )}
          {items.map(([itemValue, name]) => (
            <SelectItem key={itemValue} value={itemValue}>
              {name}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
    </Field>
  );
}
