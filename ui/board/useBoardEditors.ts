import { useState } from "react";
import type { FilterData, UseRedmine } from "../data/useRedmine";
import { useTranslation } from "../i18n";
import { toast } from "../kit";
import type { BoardColumns } from "./useBoardColumns";
import type { BoardOptions } from "./useBoardOptions";

/** The column editor dialog: open or not, and saving its working copy as the board's columns. */
export function useColumnEditor(api: Pick<UseRedmine, "saveColumns">, columns: BoardColumns) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [saving, setSaving] = useState(false);
  const save = () => {
    const edited = columns.editingColumns;
    setSaving(true);
    api
      .saveColumns(edited)
      .then(() => {
        columns.setBoardColumns(edited);
        setOpen(false);
        toast.success(t("common.success"));
      })
      .catch(() => toast.error(t("common.error")))
      .finally(() => setSaving(false));
  };
  return { open, setOpen, saving, save };
}

/** Saving the current filters as a named view, and deleting a view (then the whole board loads again). */
export function useSavedViews(
  api: Pick<UseRedmine, "saveFilter" | "deleteFilter" | "getSavedFilters">,
  options: Pick<BoardOptions, "reloadSavedViews">,
  filters: FilterData,
  reload: () => void,
) {
  const { t } = useTranslation();
  const saveView = (name: string) =>
    api.saveFilter(name, filters).then(
      () => {
        toast.success(t("tabrivo.view_saved"));
        options.reloadSavedViews(api);
        return true;
      },
      () => {
        toast.error(t("tabrivo.view_save_error"));
        return false;
      },
    );
  const deleteView = (id: number) => {
    api.deleteFilter(id).then(reload, (e: unknown) => console.error("Deleting view failed:", e));
  };
  return { saveView, deleteView };
}
