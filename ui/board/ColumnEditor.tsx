import { useCallback, useMemo, type Dispatch, type SetStateAction } from "react";
import { DndContext, closestCorners, type DragEndEvent, type UniqueIdentifier } from "@dnd-kit/core";
import { SortableContext, useSortable, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { ArrowDown, ArrowUp, GripVertical, Plus, X } from "lucide-react";
import type { NameId } from "../data/types";
import { useTranslation } from "../i18n";
import {
  Button,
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
  useSortableAccessibility,
  useSortableRole,
  SelectTrigger,
  SelectValue,
  cn,
} from "../kit";
import { arrayMove } from "./boardLogic";
import { useDragSensors } from "./dragSensors";

/** A column as the editor holds it; one added here has no display order yet. */
export interface EditingColumn {
  id: string;
  title: string;
  status_id: number | null;
  display_order?: number;
}

type SetColumns = Dispatch<SetStateAction<EditingColumn[]>>;

/** The dragged row takes the target row's place; a drop on itself or nowhere changes nothing. */
export function moveColumn(
  columns: EditingColumn[],
  activeId: string,
  overId: string | null,
): EditingColumn[] {
  if (overId === null || activeId === overId) return columns;
  const from = columns.findIndex((c) => c.id === activeId);
  const to = columns.findIndex((c) => c.id === overId);
  return from < 0 || to < 0 ? columns : arrayMove(columns, from, to);
}

export function newColumn(title: string, now: number = Date.now()): EditingColumn {
  return { id: `new-${now}`, title, status_id: null };
}

/** Gives a column made in the same millisecond as an existing one a later id, so every id stays unique. */
export function addColumn(
  columns: EditingColumn[],
  title: string,
  now: number = Date.now(),
): EditingColumn[] {
  let stamp = now;
  while (columns.some((c) => c.id === `new-${stamp}`)) stamp += 1;
  return [...columns, newColumn(title, stamp)];
}

/** Statuses that another row binds, as numbers. */
export function statusesInUse(columns: readonly EditingColumn[], exceptId: string): Set<number> {
  return new Set(
    columns.filter((c) => c.id !== exceptId && c.status_id !== null).map((c) => Number(c.status_id)),
  );
}

interface ColumnEditorRowProps {
  col: EditingColumn;
  statuses: NameId[];
  editingColumns: EditingColumn[];
  setEditingColumns: SetColumns;
}

export function ColumnEditorRow({ col, statuses, editingColumns, setEditingColumns }: ColumnEditorRowProps) {
  const { t } = useTranslation();
  const { setNodeRef, setActivatorNodeRef, attributes, listeners, transform, transition, isDragging } =
    useSortable({ id: col.id, attributes: { roleDescription: useSortableRole() } });
  const index = editingColumns.findIndex((c) => c.id === col.id);
  const inUse = statusesInUse(editingColumns, col.id);
  const update = (patch: Partial<EditingColumn>) =>
    setEditingColumns(editingColumns.map((c) => (c.id === col.id ? { ...c, ...patch } : c)));
  const shift = (by: number) => {
    const to = index + by;
    if (to < 0 || to >= editingColumns.length) return;
    setEditingColumns(arrayMove(editingColumns, index, to));
  };

  return (
    <li
      ref={setNodeRef}
      style={{ transform: CSS.Translate.toString(transform), transition }}
      className={cn(
        "relative flex items-end gap-2 rounded-xl border border-border bg-card p-3",
        isDragging && "z-10 opacity-50",
      )}
      data-testid="column-editor-row"
    >
      <button
        type="button"
        ref={setActivatorNodeRef}
        {...attributes}
        {...listeners}
        className="hidden h-9 cursor-grab touch-none items-center text-muted-foreground md:flex"
        aria-label={t("a11y_board.move_column", { column: col.title })}
        data-testid="row-grip"
      >
        <GripVertical className="size-4" />
      </button>
      <div className="flex flex-col gap-1 md:hidden">
        <Button
          variant="ghost"
          size="icon"
          className="size-6"
          onClick={() => shift(-1)}
          aria-label={t("a11y_board.column_up", { column: col.title })}
        >
          <ArrowUp />
        </Button>
        <Button
          variant="ghost"
          size="icon"
          className="size-6"
          onClick={() => shift(1)}
          aria-label={t("a11y_board.column_down", { column: col.title })}
        >
          <ArrowDown />
        </Button>
      </div>
      <div className="flex min-w-0 flex-1 flex-col gap-1.5">
        <Label htmlFor={`col-title-${col.id}`}>{t("tabrivo.column")}</Label>
        <Input
          id={`col-title-${col.id}`}
          value={col.title}
          onChange={(event) => update({ title: event.target.value })}
          data-testid="row-title"
        />
      </div>
      <div className="flex min-w-0 flex-1 flex-col gap-1.5">
        <Label>{t("tabrivo.redmine_status")}</Label>
        <Select
          value={col.status_id === null ? "none" : String(col.status_id)}
          onValueChange={(value) => update({ status_id: value === "none" ? null : parseInt(value, 10) })}
        >
          <SelectTrigger
            aria-label={t("a11y_board.column_status", { column: col.title })}
            data-testid="row-status"
          >
            <SelectValue placeholder={t("tabrivo.no_state")} />
          </SelectTrigger>
          <SelectContent>
            <SelectItem value="none">{t("tabrivo.no_state")}</SelectItem>
            {statuses.map((status) => {
              const taken = inUse.has(Number(status.id));
              return (
                <SelectItem
                  key={status.id}
                  value={String(status.id)}
                  disabled={taken}
                  className={cn(taken && "opacity-30")}
                >
                  {status.name}
                  {taken ? ` ${t("tabrivo.in_use")}` : ""}
                </SelectItem>
              );
            })}
          </SelectContent>
        </Select>
      </div>
      <Button
        variant="ghost"
        size="icon"
        className="text-muted-foreground hover:text-destructive"
        onClick={() => setEditingColumns(editingColumns.filter((c) => c.id !== col.id))}
        aria-label={t("a11y_board.delete_column", { column: col.title })}
        data-testid="row-remove"
      >
        <X />
      </Button>
    </li>
  );
}

interface ColumnEditorDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  statuses: NameId[];
  editingColumns: EditingColumn[];
  setEditingColumns: SetColumns;
  onSave: () => void;
  saving: boolean;
}

export function ColumnEditorDialog({
  open,
  onOpenChange,
  statuses,
  editingColumns,
  setEditingColumns,
  onSave,
  saving,
}: ColumnEditorDialogProps) {
  const { t } = useTranslation();
  const sensors = useDragSensors();
  const onDragEnd = ({ active, over }: DragEndEvent) =>
    setEditingColumns((columns) => moveColumn(columns, String(active.id), over ? String(over.id) : null));
  const ids = useMemo(() => editingColumns.map((c) => c.id), [editingColumns]);
  const labelOf = useCallback(
    (id: UniqueIdentifier) => editingColumns.find((c) => c.id === id)?.title || String(id),
    [editingColumns],
  );
  const accessibility = useSortableAccessibility(ids, labelOf);

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        // The close cross is for narrow windows only.
        className="max-h-[85vh] max-w-[95vw] overflow-y-auto md:max-w-[42rem] md:[&>button:last-child]:hidden"
        data-testid="column-editor"
      >
        <DialogHeader>
          <DialogTitle>{t("tabrivo.configure")}</DialogTitle>
          <DialogDescription>{t("tabrivo.column_description")}</DialogDescription>
        </DialogHeader>
        <DndContext
          sensors={sensors}
          accessibility={accessibility}
          collisionDetection={closestCorners}
          onDragEnd={onDragEnd}
        >
          <SortableContext items={ids} strategy={verticalListSortingStrategy}>
            <ul className="flex flex-col gap-2">
              {editingColumns.map((col) => (
                <ColumnEditorRow
                  key={col.id}
                  col={col}
                  statuses={statuses}
                  editingColumns={editingColumns}
                  setEditingColumns={setEditingColumns}
                />
              ))}
            </ul>
          </SortableContext>
        </DndContext>
        <Button
          variant="outline"
          className="border-dashed"
          onClick={() =>
            setEditingColumns((columns) =>
              addColumn(columns, t("tabrivo.new_column", { defaultValue: "Nueva Columna" })),
            )
          }
          data-testid="add-column"
        >
          <Plus />
          {t("tabrivo.add_column")}
        </Button>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {t("common.cancel")}
          </Button>
          <Button onClick={onSave} disabled={saving} data-testid="save-columns">
            {t("common.save")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
