import type { TFunction } from "i18next";
import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { CornerDownRight, Eye, EyeOff, GripVertical } from "lucide-react";
import type { Project } from "../data/useRedmine";
import { DropdownMenuItem, cn } from "../kit";

export interface ProjectMenuItemProps {
  project: Project;
  isSubproject: boolean;
  onSelect: (project: Project) => void;
  onToggleHide: (projectId: number) => void;
  isHidden: boolean;
  t: TFunction;
}

export function ProjectMenuItem({
  project,
  isSubproject,
  onSelect,
  onToggleHide,
  isHidden,
  t,
}: ProjectMenuItemProps) {
  const { listeners, setNodeRef, transform, transition, isDragging } = useSortable({
    id: project.id,
    disabled: isHidden,
  });

  return (
    <div
      ref={setNodeRef}
      style={{
        transform: CSS.Transform.toString(transform),
        transition,
        opacity: isDragging ? 0.5 : isHidden ? 0.6 : 1,
        zIndex: isDragging ? 10 : undefined,
        position: "relative",
      }}
      className="group flex items-center gap-1 rounded-md"
      data-testid="project-row"
      data-project-id={project.id}
    >
      {isHidden ? (
        <span className="w-[14px] shrink-0" />
      ) : (
        // A pointer handle only: inside a menu a focusable button breaks the menu's structure, and the
        // menu's own keys leave it out anyway.
        <span
          {...listeners}
          aria-hidden
          className="flex w-[14px] shrink-0 cursor-grab touch-none items-center text-muted-foreground/40 hover:text-muted-foreground"
        >
          <GripVertical className="size-[14px]" />
        </span>
      )}
      <DropdownMenuItem
        className="min-w-0 flex-1 cursor-pointer"
        onSelect={() => onSelect(project)}
        title={project.name}
      >
        {isSubproject && <CornerDownRight className="text-muted-foreground" />}
        <span className="truncate font-bold">{project.name}</span>
      </DropdownMenuItem>
      <button
        type="button"
        role="menuitemcheckbox"
        aria-checked={isHidden}
        aria-label={`${t("a11y.hide_project")} ${project.name}`}
        onPointerDown={(event) => event.stopPropagation()}
        onClick={(event) => {
          event.preventDefault();
          event.stopPropagation();
          onToggleHide(project.id);
        }}
        className={cn(
          "flex h-7 w-7 shrink-0 items-center justify-center rounded-md text-muted-foreground opacity-0 transition-opacity",
          "group-hover:opacity-100 hover:bg-accent hover:text-accent-foreground focus-visible:opacity-100",
        )}
        data-testid="project-hide-toggle"
      >
        {isHidden ? <Eye className="size-4" /> : <EyeOff className="size-4" />}
      </button>
    </div>
  );
}
