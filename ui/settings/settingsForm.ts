import type { Settings, SettingsPatch, WorkingDays } from "../data/useRedmine";

export const DEFAULT_WORKING_DAYS: WorkingDays = { "1": 8, "2": 8, "3": 8, "4": 8, "5": 8, "6": 0, "0": 0 };

/** The dialog's editable fields, each as its control holds it (numbers the user types stay text). */
export interface SettingsForm {
  url: string;
  apiKey: string;
  defaultActivityId: string;
  showSubtasks: boolean;
  language: string;
  fontSize: string;
  timerReminderMinutes: string;
  timerRoundingMinutes: string;
  theme: string;
  weeklyGoal: string;
  dailyGoal: string;
  workingDays: WorkingDays;
}

export function emptySettingsForm(): SettingsForm {
  return {
    url: "",
    apiKey: "",
    defaultActivityId: "",
    showSubtasks: false,
    language: "es",
    fontSize: "normal",
    timerReminderMinutes: "60",
    timerRoundingMinutes: "0",
    theme: "light",
    weeklyGoal: "40",
    dailyGoal: "8",
    workingDays: { ...DEFAULT_WORKING_DAYS },
  };
}

const decimalText = (value: number | null | undefined, fallback: string) =>
  value === null || value === undefined ? fallback : String(value);

export function formFromSettings(config: Settings, interfaceLanguage: string | undefined): SettingsForm {
  const workingDays = config.working_days as WorkingDays | null | undefined;
  return {
    url: config.url ?? "",
    apiKey: config.api_key ?? "",
    defaultActivityId: decimalText(config.default_activity_id, ""),
    showSubtasks: config.show_subtasks_in_tabrivo ?? false,
    language: config.language || interfaceLanguage || "es",
    fontSize: config.font_size || "normal",
    timerReminderMinutes: decimalText(config.timer_reminder_minutes, "60"),
    timerRoundingMinutes: decimalText(config.timer_rounding_minutes, "0"),
    theme: config.theme || "light",
    weeklyGoal: String(config.weekly_goal || 40),
    dailyGoal: String(config.daily_goal || 8),
    workingDays: workingDays ? { ...workingDays } : { ...DEFAULT_WORKING_DAYS },
  };
}

function parseDecimalOrNull(text: string): number | null {
  const value = parseFloat(text);
  return Number.isFinite(value) ? value : null;
}

/** The keys the save-preferences button stores; a null leaves the stored value in place. */
export function preferencesPayload(form: SettingsForm): SettingsPatch {
  const activity = parseInt(form.defaultActivityId, 10);
  return {
    default_activity_id: Number.isFinite(activity) ? activity : null,
    show_subtasks_in_tabrivo: form.showSubtasks,
    language: form.language,
    font_size: form.fontSize,
    timer_reminder_minutes: parseInt(form.timerReminderMinutes, 10),
    timer_rounding_minutes: parseInt(form.timerRoundingMinutes, 10),
    theme: form.theme,
    weekly_goal: parseDecimalOrNull(form.weeklyGoal),
    daily_goal: parseDecimalOrNull(form.dailyGoal),
    working_days: form.workingDays,
  };
}

/** A weekday's input: what it shows for the stored hours, and the hours a typed text stores. */
export function weekdayHours(text: string): number {
  return parseDecimalOrNull(text) ?? 0;
}
