import { Fragment, type ReactNode } from "react";
import { ChevronRight, Filter, House, Plus, SlidersHorizontal, TriangleAlert } from "lucide-react";
import type { NavEntry } from "../data/types";
import { useTranslation } from "../i18n";
import { Badge, Button, Card, SearchInput, cn } from "../kit";

export interface BoardToolbarProps {
  navStack: NavEntry[];
  setNavStack: (stack: NavEntry[]) => void;
  searchText: string;
  onSearchChange: (text: string) => void;
  isSearching: boolean;
  orphans: number;
  showFilters: boolean;
  onToggleFilters: () => void;
  onOpenColumnEditor: () => void;
  onAdd: () => void;
  /** The filter panel, drawn under the toolbar's row inside its card. */
  children: ReactNode;
}

/** The board's toolbar: subtask breadcrumb, search, orphan badge, filter toggle, column editor, add button. */
export function BoardToolbar({
  navStack,
  setNavStack,
  searchText,
  onSearchChange,
  isSearching,
  orphans,
  showFilters,
  onToggleFilters,
  onOpenColumnEditor,
  onAdd,
  children,
}: BoardToolbarProps) {
  const { t } = useTranslation();
  const addLabel = navStack.length > 0 ? t("tabrivo.add_subtask") : t("tabrivo.add_task");
  const filtersLabel = showFilters ? t("tabrivo.hide_filters") : t("tabrivo.filters");
  // One text for both boxes: the wide toolbar's and the narrow screens' own row.
  const searchBox = (
    <SearchInput
      value={searchText}
      onValueChange={onSearchChange}
      busy={isSearching}
      placeholder={t("tabrivo.search_placeholder")}
      aria-label={t("tabrivo.search_placeholder")}
      wrapperClassName="w-full md:w-64 lg:w-72"
      className="h-9"
      data-testid="board-search"
    />
  );

  return (
    <Card className="flex flex-col gap-3 border-border p-3">
      <div className="flex items-center gap-2">
        <Breadcrumb navStack={navStack} setNavStack={setNavStack} />
        <div className="flex shrink-0 items-center gap-2">
          <div className="hidden md:block">{searchBox}</div>
          {orphans > 0 && (
            // Red 600, not 500: white text on the lighter red falls below the readable contrast.
            <Badge
              className="animate-pulse-brief gap-1 border-transparent bg-red-600 text-white hover:bg-red-600"
              data-testid="orphan-badge"
            >
              <TriangleAlert className="size-3.5" />
              <span data-testid="orphan-count">{orphans}</span>
              <span className="hidden lg:inline">{t("tabrivo.orphaned_tasks")}</span>
            </Badge>
          )}
          <Button
            variant={showFilters ? "secondary" : "outline"}
            size="sm"
            className="h-9"
            onClick={onToggleFilters}
            aria-label={filtersLabel}
            aria-expanded={showFilters}
            data-testid="toggle-filters"
          >
            <Filter />
            <span className="hidden md:inline">{filtersLabel}</span>
          </Button>
          <Button
            variant="outline"
            size="sm"
            className="h-9"
            onClick={onOpenColumnEditor}
            aria-label={t("tabrivo.configure")}
            data-testid="open-column-editor"
          >
            <SlidersHorizontal />
            <span className="hidden md:inline">{t("tabrivo.configure")}</span>
          </Button>
          <Button size="sm" className="h-9" onClick={onAdd} aria-label={addLabel} data-testid="board-add">
            <Plus />
            <span className="hidden md:inline">{addLabel}</span>
          </Button>
        </div>
      </div>
      <div className="md:hidden">{searchBox}</div>
      {children}
    </Card>
  );
}

function Breadcrumb({ navStack, setNavStack }: Pick<BoardToolbarProps, "navStack" | "setNavStack">) {
  const { t } = useTranslation();
  const atTop = navStack.length === 0;
  return (
    <nav
      className="flex min-w-0 flex-1 items-center gap-1 overflow-x-auto scrollbar-hide"
      aria-label={t("a11y_board.breadcrumb")}
    >
      <Button
        variant={atTop ? "secondary" : "ghost"}
        size="icon"
        className={cn("size-8 shrink-0", atTop && "text-primary")}
        onClick={() => setNavStack([])}
        aria-label={t("a11y_board.home")}
        aria-current={atTop ? "location" : undefined}
        data-testid="crumb-home"
      >
        <House />
      </Button>
      {navStack.map((entry, index) => {
        const last = index === navStack.length - 1;
        return (
          <Fragment key={`${entry.id}-${index}`}>
            <ChevronRight className="size-4 shrink-0 text-muted-foreground" aria-hidden />
            <Button
              variant={last ? "secondary" : "ghost"}
              size="sm"
              className={cn("max-w-48 shrink-0 truncate", last && "text-primary")}
              onClick={() => setNavStack(navStack.slice(0, index + 1))}
              aria-current={last ? "location" : undefined}
              data-testid={`crumb-${entry.id}`}
            >
              <span className="truncate">{entry.subject}</span>
            </Button>
          </Fragment>
        );
      })}
    </nav>
  );
}
