import type { ReactNode } from "react";
import { Box, Check, Globe, Loader2, Tag } from "lucide-react";
import type { NameId } from "../data/useRedmine";
import { useTranslation } from "../i18n";
import {
  Button,
  Checkbox,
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
} from "../kit";
import {
  identifierFromName,
  projectModules,
  toggleIn,
  type ExplorerProject,
  type NewProjectForm,
} from "./projectsLogic";

interface NewProjectDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  form: NewProjectForm;
  onFormChange: (form: NewProjectForm) => void;
  projects: readonly ExplorerProject[];
  trackers: readonly NameId[];
  loading: boolean;
  onCreate: () => void;
}

/** The dialog draws the form; the explorer owns it, so closing the dialog keeps what was typed. */
export function NewProjectDialog({
  open,
  onOpenChange,
  form,
  onFormChange,
  projects,
  trackers,
  loading,
  onCreate,
}: NewProjectDialogProps) {
  const { t } = useTranslation();
  const set = (patch: Partial<NewProjectForm>) => onFormChange({ ...form, ...patch });

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        data-testid="new-project-dialog"
        className="flex max-h-[90vh] w-[95vw] max-w-[95vw] flex-col gap-0 overflow-hidden p-0 md:max-h-[95vh] md:max-w-5xl"
      >
        <DialogHeader className="border-b border-border bg-muted/40 px-6 py-4">
          <DialogTitle className="flex items-center gap-2">
            <Globe className="size-5 text-primary" />
            {t("projects.new_project")}
          </DialogTitle>
          <DialogDescription>{t("projects.create_desc")}</DialogDescription>
        </DialogHeader>

        <div className="min-h-0 flex-1 overflow-y-auto px-6 py-5">
          <div className="grid gap-6 md:grid-cols-3">
            <div className="flex flex-col gap-4">
              <Field label={t("projects.name")} htmlFor="new-project-name">
                <Input
                  id="new-project-name"
                  value={form.name}
                  placeholder={t("projects.ex_project_name")}
                  onChange={(e) =>
                    set({ name: e.target.value, identifier: identifierFromName(e.target.value) })
                  }
                />
              </Field>
              <Field label={t("projects.url_identifier")} htmlFor="new-project-identifier">
                <Input
                  id="new-project-identifier"
                  value={form.identifier}
                  placeholder="my-project-identifier"
                  className="font-mono"
                  onChange={(e) => set({ identifier: e.target.value })}
                />
              </Field>
              <Field label={t("projects.parent_project")} htmlFor="new-project-parent">
                <Select
                  value={form.parent_id === "none" ? "" : form.parent_id}
                  onValueChange={(value) => set({ parent_id: value })}
                >
                  <SelectTrigger id="new-project-parent" data-testid="new-project-parent">
                    <SelectValue placeholder={t("common.none")} />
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
            </div>

            <CheckSection
              icon={<Tag className="size-4" />}
              title={t("projects.trackers")}
              testId="new-project-trackers"
            >
              {trackers.map((tracker) => (
                <CheckRow
                  key={tracker.id}
                  id={`new-project-tracker-${tracker.id}`}
                  label={tracker.name ?? ""}
                  checked={form.tracker_ids.includes(tracker.id)}
                  onToggle={() => set({ tracker_ids: toggleIn(form.tracker_ids, tracker.id) })}
                />
              ))}
            </CheckSection>

            <CheckSection
              icon={<Box className="size-4" />}
              title={t("projects.modules")}
              testId="new-project-modules"
            >
              {projectModules.map((module) => (
                <CheckRow
                  key={module.id}
                  id={`new-project-module-${module.id}`}
                  label={t(module.labelKey)}
                  checked={form.enabled_module_names.includes(module.id)}
                  onToggle={() =>
                    set({ enabled_module_names: toggleIn(form.enabled_module_names, module.id) })
                  }
                />
              ))}
            </CheckSection>

            <div className="md:col-span-3">
              <Field label={t("common.description")} htmlFor="new-project-description">
                <Textarea
                  id="new-project-description"
                  value={form.description}
                  placeholder={t("projects.about")}
                  className="min-h-[80px] resize-none md:min-h-[120px]"
                  onChange={(e) => set({ description: e.target.value })}
                />
              </Field>
            </div>
          </div>
        </div>

        <DialogFooter className="gap-2 border-t border-border bg-muted/40 px-6 py-4">
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {t("common.cancel")}
          </Button>
          <Button onClick={onCreate} disabled={loading} data-testid="create-project">
            {loading ? <Loader2 className="animate-spin" /> : <Check />}
            {t("projects.create_project")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

function Field({ label, htmlFor, children }: { label: string; htmlFor: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-2">
      <Label htmlFor={htmlFor}>{label}</Label>
      {children}
    </div>
  );
}

function CheckSection({
  icon,
  title,
  testId,
  children,
}: {
  icon: ReactNode;
  title: string;
  testId: string;
  children: ReactNode;
}) {
  return (
    <div className="flex flex-col gap-2" data-testid={testId}>
      <span className="flex items-center gap-2 text-sm font-medium">
        {icon}
        {title}
      </span>
      <div className="grid grid-cols-2 gap-2">{children}</div>
    </div>
  );
}

/**
 * The whole row toggles. The box has no handler of its own: its click bubbles to the row, and the
 * name is tied to it by aria-labelledby rather than a label element, whose click would toggle twice.
 */
function CheckRow({
  id,
  label,
  checked,
  onToggle,
}: {
  id: string;
  label: string;
  checked: boolean;
  onToggle: () => void;
}) {
  return (
    <div
      onClick={onToggle}
      className="flex cursor-pointer items-center gap-2 rounded-md border border-border px-2.5 py-2 text-sm transition-colors hover:bg-accent"
    >
      <Checkbox checked={checked} aria-labelledby={`${id}-label`} />
      <span id={`${id}-label`} className="truncate select-none" title={label}>
        {label}
      </span>
    </div>
  );
}
