import { Suspense, lazy, useState } from "react";
import { ChevronDown, FolderKanban, TriangleAlert } from "lucide-react";
import type { Project } from "../data/useRedmine";
import { useTranslation } from "../i18n";
import { Button } from "../kit";

export interface ProjectPickerProps {
  selected: Project | null;
  /** Projects in picker order, hidden ones included. */
  ordered: Project[];
  hiddenIds: number[];
  onSelect: (project: Project) => void;
  onToggleHide: (projectId: number) => void;
  onReorder: (draggedId: string, targetId: string) => void;
  /** Why the list could not be read (the user's message), while no list has been read since. */
  error: string | null;
  onRetry: () => void;
}

// The menu, with the drag library its ordering needs, loads on the first open.
const ProjectPickerMenu = lazy(() =>
  import("./ProjectPickerMenu").then((module) => ({ default: module.ProjectPickerMenu })),
);

export function ProjectPicker({ selected, error, ...menu }: ProjectPickerProps) {
  const [open, setOpen] = useState(false);
  const [used, setUsed] = useState(false);
  const openFirst = () => {
    setUsed(true);
    setOpen(true);
  };
  const face = <PickerFace selected={selected} error={error} />;
  // Until it is first opened the picker is its button alone: the menu's machinery is the costliest
  // part of drawing the shell, and the board is waiting for the page to be free.
  const button = (
    <Button
      {...TRIGGER}
      aria-haspopup="menu"
      aria-expanded={false}
      onClick={openFirst}
      onKeyDown={(event) => event.key === "ArrowDown" && openFirst()}
    >
      {face}
    </Button>
  );
  if (!used) return button;
  return (
    <Suspense fallback={button}>
      <ProjectPickerMenu
        {...menu}
        error={error}
        open={open}
        onOpenChange={setOpen}
        trigger={TRIGGER}
        face={face}
      />
    </Suspense>
  );
}

const TRIGGER = {
  variant: "outline",
  className: "h-10 max-w-[14rem] min-w-0 gap-2 px-3 md:max-w-[18rem]",
  "data-testid": "project-picker",
} as const;

/** What the picker's button shows: the chosen project, or why there is none yet. */
function PickerFace({ selected, error }: { selected: Project | null; error: string | null }) {
  const { t } = useTranslation();
  return (
    <>
      {error && !selected ? (
        <TriangleAlert className="text-destructive-text" />
      ) : (
        <FolderKanban className="text-primary" />
      )}
      <span className="flex min-w-0 flex-col items-start leading-tight">
        <span className="hidden text-[10px] font-semibold text-muted-foreground uppercase md:block">
          {t("common.project")}
        </span>
        <span className="max-w-full truncate font-bold" data-testid="selected-project">
          {selected ? selected.name : error ? t("common.error") : t("common.loading")}
        </span>
      </span>
      <ChevronDown className="ml-auto opacity-60" />
    </>
  );
}
