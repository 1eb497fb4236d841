import { useId, useState, type ReactNode } from "react";
import { DndContext, closestCenter, type DragEndEvent } from "@dnd-kit/core";
import { SortableContext, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { ChevronDown, ChevronUp, RotateCw } from "lucide-react";
import type { Project } from "../data/useRedmine";
import { useTranslation } from "../i18n";
import {
  Button,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
  type ButtonProps,
} from "../kit";
import { useDragSensors } from "../board/dragSensors";
import type { ProjectPickerProps } from "./ProjectPicker";
import { ProjectMenuItem } from "./ProjectMenuItem";

// The drag's live region and instructions may not stand inside a menu, which holds only menu items.
const DRAG_REGIONS_OUTSIDE_MENU = { container: document.body };

export interface ProjectPickerMenuProps extends Omit<ProjectPickerProps, "selected"> {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The trigger button's props and what it shows. */
  trigger: ButtonProps & { "data-testid": string };
  face: ReactNode;
}

/** The picker's menu: the projects in their order, each to choose, hide or drag to a new place. */
export function ProjectPickerMenu({
  open,
  onOpenChange,
  trigger,
  face,
  ordered,
  hiddenIds,
  onSelect,
  onToggleHide,
  onReorder,
  error,
  onRetry,
}: ProjectPickerMenuProps) {
  const { t } = useTranslation();
  const [hiddenOpen, setHiddenOpen] = useState(false);
  const sensors = useDragSensors();

  const visible = ordered.filter((p) => !hiddenIds.includes(p.id));
  const hidden = ordered.filter((p) => hiddenIds.includes(p.id));

  const choose = (project: Project) => {
    onSelect(project);
    onOpenChange(false);
  };

  const dragEnd = ({ active, over }: DragEndEvent) => {
    if (over && active.id !== over.id) onReorder(String(active.id), String(over.id));
  };

  const row = (project: Project, isHidden: boolean) => (
    <ProjectMenuItem
      key={project.id}
      project={project}
      isSubproject={Boolean(project.parent)}
      onSelect={choose}
      onToggleHide={onToggleHide}
      isHidden={isHidden}
      t={t}
    />
  );

  return (
    <DropdownMenu open={open} onOpenChange={onOpenChange}>
      <DropdownMenuTrigger asChild>
        <Button {...trigger}>{face}</Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="start" className="w-[85vw] max-w-[300px] md:w-72">
        <DropdownMenuLabel>{t("common.my_projects")}</DropdownMenuLabel>
        <DropdownMenuSeparator />
        {error && <ProjectsFailed message={error} onRetry={onRetry} />}
        <div className="scrollbar-hide max-h-[50vh] overflow-y-auto md:max-h-[400px]">
          <DndContext
            sensors={sensors}
            collisionDetection={closestCenter}
            onDragEnd={dragEnd}
            accessibility={DRAG_REGIONS_OUTSIDE_MENU}
          >
            <SortableContext items={visible.map((p) => p.id)} strategy={verticalListSortingStrategy}>
              {visible.map((p) => row(p, false))}
            </SortableContext>
            {hidden.length > 0 && (
              <>
                <button
                  type="button"
                  role="menuitemcheckbox"
                  aria-checked={hiddenOpen}
                  onClick={() => setHiddenOpen((v) => !v)}
                  className="mt-1 flex w-full items-center justify-between rounded-md px-2 py-1.5 text-xs font-semibold text-muted-foreground hover:bg-accent hover:text-accent-foreground"
                  data-testid="hidden-projects-toggle"
                >
                  <span>
                    {t("projects.hidden_projects", "Proyectos Ocultos")} ({hidden.length})
                  </span>
                  {hiddenOpen ? <ChevronUp className="size-4" /> : <ChevronDown className="size-4" />}
                </button>
                {hiddenOpen && hidden.map((p) => row(p, true))}
              </>
            )}
          </DndContext>
        </div>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

/**
 * The list could not be read: why, and a way to ask again. Inside a menu only menu items and groups
 * may stand, so this is a named group and its retry a menu item that leaves the menu open.
 */
function ProjectsFailed({ message, onRetry }: { message: string; onRetry: () => void }) {
  const { t } = useTranslation();
  const titleId = useId();
  const messageId = useId();
  return (
    <div
      role="group"
      aria-labelledby={titleId}
      aria-describedby={messageId}
      className="flex flex-col gap-2 px-2 py-2 text-sm"
      data-testid="projects-error"
    >
      <p id={titleId} className="font-semibold text-destructive-text">
        {t("a11y.projects_failed")}
      </p>
      <p id={messageId} className="text-muted-foreground">
        {message}
      </p>
      <DropdownMenuItem
        className="self-start border border-input font-medium"
        onSelect={(event) => {
          event.preventDefault();
          onRetry();
        }}
        data-testid="projects-retry"
      >
        <RotateCw />
        {t("a11y.retry")}
      </DropdownMenuItem>
    </div>
  );
}
