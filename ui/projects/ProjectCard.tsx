import type { ReactNode } from "react";
import { Calendar, Clock, CornerDownRight, ExternalLink } from "lucide-react";
import { useTranslation } from "../i18n";
import { Badge, Button, Card } from "../kit";
import { shortDate, type ExplorerProject } from "./projectsLogic";

const SHOWN_TRACKERS = 3;

interface ProjectCardProps {
  project: ExplorerProject;
  onSelect: (project: ExplorerProject) => void;
}

export function ProjectCard({ project, onSelect }: ProjectCardProps) {
  const { t } = useTranslation();
  const trackers = project.trackers ?? [];
  const extra = trackers.length - SHOWN_TRACKERS;
  // The card's own click handles the button too (it bubbles), so a pick happens exactly once.
  return (
    <Card
      data-testid="project-card"
      onClick={() => onSelect(project)}
      className="group flex cursor-pointer flex-col gap-3 border-border p-4 transition-all hover:border-primary/50 hover:shadow-lg"
    >
      <div className="flex items-center justify-between gap-2">
        <Badge variant="secondary" className="font-mono text-[10px]" data-testid="project-identifier">
          {project.identifier}
        </Badge>
        <ExternalLink className="hidden size-4 text-muted-foreground opacity-0 transition-opacity group-hover:opacity-100 md:block" />
      </div>
      <div className="flex min-w-0 items-center gap-1.5">
        {project.parent && (
          <CornerDownRight
            className="size-3.5 shrink-0 text-muted-foreground"
            data-testid="subproject-mark"
          />
        )}
        <h3
          className="truncate font-semibold transition-colors group-hover:text-primary"
          data-testid="project-name"
          title={project.name}
        >
          {project.name}
        </h3>
      </div>
      <p className="line-clamp-2 min-h-10 text-sm text-muted-foreground">
        {project.description || t("detail.no_description")}
      </p>
      <div className="flex min-h-5 flex-wrap gap-1" data-testid="project-trackers">
        {trackers.slice(0, SHOWN_TRACKERS).map((tracker) => (
          <Badge key={tracker.id} variant="outline" className="border-border px-1.5 text-[10px] font-medium">
            {tracker.name}
          </Badge>
        ))}
        {extra > 0 && (
          <Badge variant="outline" className="border-border px-1.5 text-[10px] font-medium">
            +{extra}
          </Badge>
        )}
      </div>
      <div className="mt-auto grid grid-cols-2 gap-2 border-t border-border pt-3 text-[11px] text-muted-foreground">
        <DateSlot
          icon={<Clock className="size-3" />}
          label={t("projects.created")}
          value={project.created_on}
        />
        <DateSlot
          icon={<Calendar className="size-3" />}
          label={t("projects.activity")}
          value={project.updated_on}
          end
        />
      </div>
      <Button
        variant="secondary"
        size="sm"
        className="w-full md:group-hover:bg-primary md:group-hover:text-white"
        data-testid="open-project"
      >
        {t("projects.open_tabrivo")}
      </Button>
    </Card>
  );
}

function DateSlot({
  icon,
  label,
  value,
  end = false,
}: {
  icon: ReactNode;
  label: string;
  value: string | null | undefined;
  end?: boolean;
}) {
  return (
    <div className={end ? "flex flex-col items-end text-right" : "flex flex-col"}>
      <span className="flex items-center gap-1 font-medium">
        {icon}
        {label}
      </span>
      {/* Redmine's dates do not reach the front-end today; a dash keeps the slot's height. */}
      <span className="text-foreground/80">{shortDate(value) ?? "—"}</span>
    </div>
  );
}
