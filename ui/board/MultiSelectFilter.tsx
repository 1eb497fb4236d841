import { memo } from "react";
import type { TFunction } from "i18next";
import { ChevronDown, type LucideIcon } from "lucide-react";
import { Badge, Button, Checkbox, Popover, PopoverContent, PopoverTrigger } from "../kit";
import { toggleValue } from "./boardLogic";

export interface FilterOption {
  id: number;
  name?: string | null;
  firstname?: string | null;
  lastname?: string | null;
}

export interface MultiSelectFilterProps {
  label: string;
  options: readonly FilterOption[];
  selectedValues: readonly string[];
  onValueChange: (values: string[]) => void;
  icon: LucideIcon;
  t: TFunction;
}

/** A user reads as first and last name; every other option by its name. */
export function optionLabel(option: FilterOption): string {
  if (option.name !== undefined) return option.name ?? "";
  return `${option.firstname ?? ""} ${option.lastname ?? ""}`;
}

export const MultiSelectFilter = memo(function MultiSelectFilter({
  label,
  options,
  selectedValues,
  onValueChange,
  icon: Icon,
  t,
}: MultiSelectFilterProps) {
  return (
    <Popover>
      <PopoverTrigger asChild>
        <Button
          variant="outline"
          size="sm"
          className="h-8 gap-1.5 border-dashed"
          data-testid={`filter-${label}`}
        >
          <Icon />
          {label}
          {selectedValues.length > 0 && (
            <Badge variant="secondary" className="rounded-sm px-1.5 font-normal">
              {selectedValues.length}
            </Badge>
          )}
          <ChevronDown className="opacity-50" />
        </Button>
      </PopoverTrigger>
      <PopoverContent align="start" className="w-64 p-0">
        <ul className="max-h-60 overflow-y-auto p-1" role="listbox" aria-multiselectable>
          {options.map((option) => {
            const id = String(option.id);
            const checked = selectedValues.includes(id);
            const toggle = () => onValueChange(toggleValue(selectedValues, id));
            return (
              <li
                key={id}
                role="option"
                aria-selected={checked}
                onClick={toggle}
                className="flex cursor-pointer items-center gap-2 rounded-sm px-2 py-1.5 text-sm hover:bg-accent"
              >
                <Checkbox
                  checked={checked}
                  onClick={(event) => {
                    event.stopPropagation();
                    toggle();
                  }}
                />
                <span className="truncate">{optionLabel(option)}</span>
              </li>
            );
          })}
        </ul>
        {selectedValues.length > 0 && (
          <div className="border-t border-border p-1">
            <Button variant="ghost" size="sm" className="w-full" onClick={() => onValueChange([])}>
              {t("tabrivo.clear")}
            </Button>
          </div>
        )}
      </PopoverContent>
    </Popover>
  );
});
