// The activity choice shared by the stop-and-log dialog and the time-log dialog.
import type { NameId } from "../data/types";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../kit";

export function ActivitySelect({
  id,
  activities,
  value,
  onChange,
  placeholder,
}: {
  id: string;
  activities: NameId[];
  value: string;
  onChange: (value: string) => void;
  placeholder: string;
}) {
  return (
    <Select value={value} onValueChange={onChange}>
      <SelectTrigger id={id} data-testid="activity-select">
        <SelectValue placeholder={placeholder} />
      </SelectTrigger>
      <SelectContent>
        {activities.map((activity) => (
          <SelectItem key={activity.id} value={String(activity.id)}>
            {activity.name ?? String(activity.id)}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}

/** The settings' default activity when set, else the first one, else none, as select text. */
export function defaultActivity(activities: NameId[], defaultId: number | null | undefined): string {
  if (defaultId) return String(defaultId);
  return activities.length > 0 ? String(activities[0].id) : "";
}
