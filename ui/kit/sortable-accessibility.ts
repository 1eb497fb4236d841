// Screen-reader texts of a reorderable list in the interface language: the drag library's
// own announcements and instructions are English only.
import { useMemo } from "react";
import { useTranslation } from "react-i18next";
import type { Announcements, ScreenReaderInstructions, UniqueIdentifier } from "@dnd-kit/core";

export interface SortableAccessibility {
  announcements: Announcements;
  screenReaderInstructions: ScreenReaderInstructions;
}

/** Announcements naming the moved item by `labelOf` and its place by its position among `ids`. */
export function useSortableAccessibility(
  ids: readonly UniqueIdentifier[],
  labelOf: (id: UniqueIdentifier) => string,
): SortableAccessibility {
  const { t } = useTranslation();
  return useMemo(() => {
    const placed = (key: "over" | "dropped", active: UniqueIdentifier, over?: UniqueIdentifier) => {
      const item = labelOf(active);
      const index = over === undefined ? -1 : ids.indexOf(over);
      if (index < 0) return t("a11y_sortable.outside", { item });
      return t(`a11y_sortable.${key}`, { item, position: index + 1, count: ids.length });
    };
    return {
      announcements: {
        onDragStart: ({ active }) => t("a11y_sortable.picked", { item: labelOf(active.id) }),
        onDragOver: ({ active, over }) => placed("over", active.id, over?.id),
        onDragEnd: ({ active, over }) => placed("dropped", active.id, over?.id),
        onDragCancel: ({ active }) => t("a11y_sortable.cancelled", { item: labelOf(active.id) }),
      },
      screenReaderInstructions: { draggable: t("a11y_sortable.instructions") },
    };
  }, [t, ids, labelOf]);
}

/** The role description a sortable's handle announces in place of the library's "sortable". */
export function useSortableRole(): string {
  const { t } = useTranslation();
  return t("a11y_sortable.role");
}
