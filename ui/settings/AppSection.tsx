import { Clock, Layers, Moon, Palette, Save, Sun, Timer, Type } from "lucide-react";
import type { NameId, PriorityColors } from "../data/useRedmine";
import { useTranslation } from "../i18n";
import { Button, Input, Label, Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../kit";
import { ColorPickerItem } from "./ColorPickerItem";
import { weekdayHours, type SettingsForm } from "./settingsForm";
import { Switch } from "./Switch";

const WEEKDAY_LETTERS: Record<string, string[]> = {
  en: ["M", "T", "W", "T", "F", "S", "S"],
  es: ["L", "M", "X", "J", "V", "S", "D"],
};
// Position 0 is Monday; Sunday is stored under "0".
const WEEKDAY_KEYS = ["1", "2", "3", "4", "5", "6", "0"];

interface AppSectionProps {
  form: SettingsForm;
  update: (patch: Partial<SettingsForm>) => void;
  activities: NameId[];
  priorities: NameId[];
  priorityColors: PriorityColors;
  onSaveColor: (priorityId: number, color: string) => void;
  onToggleTheme: () => void;
  onSavePreferences: () => void;
}

function Field({
  label,
  children,
  icon,
}: {
  label: string;
  children: React.ReactNode;
  icon?: React.ReactNode;
}) {
  return (
    <div className="space-y-2">
      <Label className="flex items-center gap-2">
        {icon}
        {label}
      </Label>
      {children}
    </div>
  );
}

export function AppSection({
  form,
  update,
  activities,
  priorities,
  priorityColors,
  onSaveColor,
  onToggleTheme,
  onSavePreferences,
}: AppSectionProps) {
  const { t, i18n } = useTranslation();
  const letters = WEEKDAY_LETTERS[i18n.language === "en" ? "en" : "es"];

  return (
    <div className="space-y-8">
      <div className="grid gap-8 lg:grid-cols-2">
        <section className="space-y-5">
          <h3 className="text-sm font-bold">{t("settings.app")}</h3>
          <Field label={t("settings.language")}>
            <Select value={form.language} onValueChange={(language) => update({ language })}>
              <SelectTrigger aria-label={t("settings.language")} data-testid="language-select">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                <SelectItem value="es">Español</SelectItem>
                <SelectItem value="en">English</SelectItem>
              </SelectContent>
            </Select>
          </Field>
          <Field label={t("settings.text_size")} icon={<Type className="size-4" />}>
            <Select value={form.fontSize} onValueChange={(fontSize) => update({ fontSize })}>
              <SelectTrigger aria-label={t("settings.text_size")} data-testid="font-size-select">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                <SelectItem value="small">{t("settings.size_small")}</SelectItem>
                <SelectItem value="normal">{t("settings.size_normal")}</SelectItem>
                <SelectItem value="large">{t("settings.size_large")}</SelectItem>
                <SelectItem value="xl">{t("settings.size_xl")}</SelectItem>
              </SelectContent>
            </Select>
          </Field>
          <Field label={t("settings.default_activity")}>
            <Select
              value={form.defaultActivityId}
              onValueChange={(defaultActivityId) => update({ defaultActivityId })}
            >
              <SelectTrigger aria-label={t("settings.default_activity")} data-testid="activity-select">
                <SelectValue placeholder={t("common.none")} />
              </SelectTrigger>
              <SelectContent>
                {activities.map((activity) => (
                  <SelectItem key={activity.id} value={String(activity.id)}>
                    {activity.name}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
          </Field>
          <div className="flex items-center gap-3 rounded-xl border border-primary/30 bg-primary/5 p-3">
            <Layers className="size-5 shrink-0 text-primary" />
            <div className="min-w-0 flex-1">
              <p className="text-sm font-semibold">{t("settings.infinite_tabrivo")}</p>
              <p className="text-xs text-muted-foreground italic">{t("settings.show_subtasks_desc")}</p>
            </div>
            <Switch
              checked={form.showSubtasks}
              onCheckedChange={(showSubtasks) => update({ showSubtasks })}
              aria-label={t("settings.infinite_tabrivo")}
            />
          </div>
          <div className="flex items-center gap-3 rounded-xl border border-border p-3">
            <div className="min-w-0 flex-1">
              <p className="text-sm font-semibold">{t("settings.visual_mode")}</p>
              <p className="text-xs text-muted-foreground">{t("settings.visual_desc")}</p>
            </div>
            <button
              type="button"
              onClick={onToggleTheme}
              aria-label={t("settings.visual_mode")}
              className="flex size-10 items-center justify-center rounded-full border border-border bg-muted transition-colors hover:bg-accent"
              data-testid="theme-toggle"
              data-theme={form.theme}
            >
              {form.theme === "dark" ? (
                <Sun className="size-5 text-yellow-400" />
              ) : (
                <Moon className="size-5 text-blue-500" />
              )}
            </button>
          </div>
        </section>

        <section className="space-y-5">
          <h3 className="flex items-center gap-2 text-sm font-bold">
            <Timer className="size-4 text-primary" />
            {t("settings.time_goals")}
          </h3>
          <div className="grid grid-cols-2 gap-3">
            <Field label={t("settings.weekly_goal")}>
              <Input
                type="number"
                value={form.weeklyGoal}
                onChange={(event) => update({ weeklyGoal: event.target.value })}
                aria-label={t("settings.weekly_goal")}
              />
            </Field>
            <Field label={t("settings.daily_goal")}>
              <Input
                type="number"
                value={form.dailyGoal}
                onChange={(event) => update({ dailyGoal: event.target.value })}
                aria-label={t("settings.daily_goal")}
              />
            </Field>
          </div>
          <Field label={t("settings.hours_per_day")}>
            <div className="grid grid-cols-7 gap-1.5">
              {WEEKDAY_KEYS.map((key, index) => (
                <label key={key} className="flex flex-col items-center gap-1">
                  <span className="text-[10px] font-bold text-muted-foreground">{letters[index]}</span>
                  <Input
                    type="number"
                    value={form.workingDays[key] ?? ""}
                    onChange={(event) =>
                      update({
                        workingDays: { ...form.workingDays, [key]: weekdayHours(event.target.value) },
                      })
                    }
                    className="px-1 text-center"
                    data-testid={`weekday-${key}`}
                  />
                </label>
              ))}
            </div>
          </Field>
          <Field label={t("settings.timer_rounding")} icon={<Clock className="size-4" />}>
            <Select
              value={form.timerRoundingMinutes}
              onValueChange={(timerRoundingMinutes) => update({ timerRoundingMinutes })}
            >
              <SelectTrigger aria-label={t("settings.timer_rounding")} data-testid="rounding-select">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                <SelectItem value="0">{t("common.none")}</SelectItem>
                {["15", "30", "60"].map((minutes) => (
                  <SelectItem key={minutes} value={minutes}>
                    {minutes} {t("settings.minutes")}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
          </Field>
        </section>
      </div>

      <section className="space-y-3">
        <h3 className="flex items-center gap-2 text-sm font-bold">
          <Palette className="size-4 text-primary" />
          {t("settings.priority_colors")}
        </h3>
        <div className="grid grid-cols-2 gap-2 sm:grid-cols-3 md:grid-cols-4" data-testid="priority-colors">
          {priorities.map((priority) => (
            <ColorPickerItem
              key={priority.id}
              priority={priority}
              initialColor={priorityColors[String(priority.id)]}
              onSave={onSaveColor}
            />
          ))}
        </div>
      </section>

      <Button className="w-full" onClick={onSavePreferences} data-testid="save-prefs">
        <Save />
        {t("settings.save_prefs")}
      </Button>
    </div>
  );
}
