import type { ReactNode } from "react";
import { Calendar, Clock, DollarSign, Target, TrendingUp, type LucideIcon } from "lucide-react";
import { useTranslation } from "../i18n";
import { Card, cn } from "../kit";
import { type Summary } from "./summary";
import { oneDecimal } from "../time/format";

interface FigureProps {
  label: string;
  icon: LucideIcon;
  tone: { border: string; tint: string };
  value: ReactNode;
  footer: ReactNode;
  testId: string;
}

function Figure({ label, icon: Icon, tone, value, footer, testId }: FigureProps) {
  return (
    <Card className={cn("border-l-4 p-4", tone.border)} data-testid={testId}>
      <div className="flex items-start justify-between gap-2">
        <p className="text-xs font-semibold tracking-wide text-muted-foreground uppercase">{label}</p>
        <span className={cn("rounded-full p-2", tone.tint)}>
          <Icon className="size-4" />
        </span>
      </div>
      <p className="mt-1 text-2xl font-bold tabular-nums" data-testid={`${testId}-value`}>
        {value}
      </p>
      <div className="mt-1 flex items-center gap-1 text-xs text-muted-foreground">{footer}</div>
    </Card>
  );
}

const TONES = {
  blue: { border: "border-l-blue-500", tint: "bg-blue-500/10 text-blue-600 dark:text-blue-400" },
  emerald: {
    border: "border-l-emerald-500",
    tint: "bg-emerald-500/10 text-emerald-600 dark:text-emerald-400",
  },
  amber: { border: "border-l-amber-500", tint: "bg-amber-500/10 text-amber-600 dark:text-amber-400" },
  purple: {
    border: "border-l-purple-500",
    tint: "bg-purple-500/10 text-purple-600 dark:text-purple-400",
  },
};

export function KeyFigures({ summary, rate }: { summary: Summary; rate: string }) {
  const { t, i18n } = useTranslation();
  const numberLocale = i18n.language === "en" ? "en-US" : "es-ES";
  const revenue = Math.round(summary.estimatedRevenue).toLocaleString(numberLocale, {
    maximumFractionDigits: 0,
  });
  return (
    <div className="grid grid-cols-2 gap-4 lg:grid-cols-4">
      <Figure
        label={t("analytics.total_hours_label")}
        icon={Clock}
        tone={TONES.blue}
        value={`${oneDecimal(summary.totalHours)}h`}
        footer={
          <>
            <TrendingUp className="size-3" />
            {t("analytics.projects_count", { count: summary.projectCount })}
          </>
        }
        testId="figure-total"
      />
      <Figure
        label={t("analytics.estimated_value_label")}
        icon={DollarSign}
        tone={TONES.emerald}
        value={
          <>
            <span className="text-emerald-600 dark:text-emerald-400">{revenue}</span>€
          </>
        }
        footer={`${rate}€ ${t("analytics.per_hour")}`}
        testId="figure-revenue"
      />
      <Figure
        label={t("analytics.daily_avg_label")}
        icon={Target}
        tone={TONES.amber}
        value={`${oneDecimal(summary.avgDaily)}${t("analytics.hours_per_day_unit")}`}
        footer={t("analytics.days_unit", { count: summary.dayCount })}
        testId="figure-average"
      />
      <Figure
        label={t("analytics.peak_day_label")}
        icon={TrendingUp}
        tone={TONES.purple}
        value={`${oneDecimal(summary.peakDay?.hours ?? 0)}h`}
        footer={
          <>
            <Calendar className="size-3" />
            {summary.peakDay?.date ?? ""}
          </>
        }
        testId="figure-peak"
      />
    </div>
  );
}
