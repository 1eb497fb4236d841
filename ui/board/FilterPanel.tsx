import { useMemo, useState, type Dispatch, type SetStateAction } from "react";
import { Bookmark, Check, Flag, Plus, Tag, User as UserIcon, X, type LucideIcon } from "lucide-react";
import type { FilterData, SavedFilter } from "../data/types";
import { useTranslation } from "../i18n";
import { Badge, Button, Input } from "../kit";
import { EMPTY_FILTERS, FILTER_KEYS, filterFromSaved, hasAnyFilter } from "./boardLogic";
import { Collapse } from "./Collapse";
import { MultiSelectFilter, type FilterOption } from "./MultiSelectFilter";

export type FilterKey = (typeof FILTER_KEYS)[number];

/** The filter menus, in the order they stand. */
const FILTER_FIELDS: { key: FilterKey; label: string; icon: LucideIcon }[] = [
  { key: "assigned_to", label: "common.assigned", icon: UserIcon },
  { key: "priority", label: "common.priority", icon: Flag },
  { key: "category", label: "common.category", icon: Tag },
];

/** One stable setter per filter list, for the memoised filter menus. */
export function useFilterSetters(setFilters: Dispatch<SetStateAction<FilterData>>) {
  return useMemo(
    () =>
      Object.fromEntries(
        FILTER_KEYS.map((key) => [key, (values: string[]) => setFilters((f) => ({ ...f, [key]: values }))]),
      ) as Record<FilterKey, (values: string[]) => void>,
    [setFilters],
  );
}

export interface FilterPanelProps {
  open: boolean;
  filters: FilterData;
  options: Record<FilterKey, readonly FilterOption[]>;
  /** One stable setter per filter, so the memoised menus skip rendering. */
  setFilter: Record<FilterKey, (values: string[]) => void>;
  onFiltersChange: (filters: FilterData) => void;
  savedViews: SavedFilter[];
  /** Saves the filters under `name`; resolves true when saved. */
  onSaveView: (name: string) => Promise<boolean>;
  onDeleteView: (id: number) => void;
}

/** The folding panel under the toolbar: the three filter menus, clear, save the view, the saved views. */
export function FilterPanel({
  open,
  filters,
  options,
  setFilter,
  onFiltersChange,
  savedViews,
  onSaveView,
  onDeleteView,
}: FilterPanelProps) {
  const { t } = useTranslation();
  return (
    <Collapse open={open} data-testid="filter-panel">
      <div className="flex flex-col gap-3 border-t border-border pt-3">
        <h4 className="text-xs font-bold tracking-wider text-muted-foreground uppercase">
          {t("tabrivo.advanced_options")}
        </h4>
        <div className="flex flex-wrap items-center gap-2">
          {FILTER_FIELDS.map(({ key, label, icon }) => (
            <MultiSelectFilter
              key={key}
              label={t(label)}
              options={options[key]}
              selectedValues={filters[key]}
              onValueChange={setFilter[key]}
              icon={icon}
              t={t}
            />
          ))}
          {hasAnyFilter(filters) && (
            <Button
              variant="ghost"
              size="sm"
              onClick={() => onFiltersChange(EMPTY_FILTERS)}
              data-testid="clear-filters"
            >
              <X />
              {t("tabrivo.clear")}
            </Button>
          )}
          <SaveView onSave={onSaveView} />
          {savedViews.length > 0 && (
            <div className="flex flex-wrap items-center gap-1.5" data-testid="saved-views">
              <Bookmark className="size-4 text-muted-foreground" aria-hidden />
              {savedViews.map((view) => (
                <Badge
                  key={view.id}
                  variant="outline"
                  className="cursor-pointer gap-1 border-border pr-1 hover:bg-accent"
                  onClick={() => onFiltersChange(filterFromSaved(view.filter_data))}
                  data-testid="saved-view"
                >
                  {view.name}
                  <button
                    type="button"
                    className="rounded-sm p-0.5 hover:bg-destructive/20"
                    onClick={(event) => {
                      event.stopPropagation();
                      onDeleteView(view.id);
                    }}
                    aria-label={t("common.delete")}
                    data-testid="delete-view"
                  >
                    <X className="size-3" />
                  </button>
                </Badge>
              ))}
            </div>
          )}
        </div>
      </div>
    </Collapse>
  );
}

/** The dashed "save view" button, or the name box with confirm and cancel; cancel keeps the typed name. */
function SaveView({ onSave }: { onSave: (name: string) => Promise<boolean> }) {
  const { t } = useTranslation();
  const [naming, setNaming] = useState(false);
  const [name, setName] = useState("");
  const save = () => {
    if (name.trim() === "") return;
    void onSave(name).then((saved) => {
      if (!saved) return;
      setNaming(false);
      setName("");
    });
  };
  if (!naming) {
    return (
      <Button
        variant="outline"
        size="sm"
        className="h-8 border-dashed"
        onClick={() => setNaming(true)}
        data-testid="save-view"
      >
        <Plus />
        {t("tabrivo.save_view")}
      </Button>
    );
  }
  return (
    <div className="flex items-center gap-1">
      <Input
        autoFocus
        value={name}
        onChange={(event) => setName(event.target.value)}
        onKeyDown={(event) => event.key === "Enter" && save()}
        placeholder={t("tabrivo.view_name")}
        aria-label={t("tabrivo.view_name")}
        className="h-8 w-40"
        data-testid="view-name"
      />
      <Button
        size="icon"
        className="size-8"
        onClick={save}
        aria-label={t("common.save")}
        data-testid="confirm-view"
      >
        <Check />
      </Button>
      <Button
        variant="ghost"
        size="icon"
        className="size-8"
        onClick={() => setNaming(false)}
        aria-label={t("common.cancel")}
      >
        <X />
      </Button>
    </div>
  );
}
