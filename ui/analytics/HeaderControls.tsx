import { useId } from "react";
import { format } from "date-fns";
import { CalendarDays, ChevronLeft, ChevronRight, Clock, DollarSign, Download } from "lucide-react";
import { useDateLocale, useTranslation } from "../i18n";
import {
  Button,
  Calendar,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuLabel,
  DropdownMenuTrigger,
  Input,
  Popover,
  PopoverContent,
  PopoverTrigger,
} from "../kit";
import { selectedRange, shiftMonth, type DateRange } from "./summary";

/** Read at each render on purpose: the layout follows the window as it was when last drawn. */
export function isNarrowWindow(): boolean {
  return window.innerWidth < 768;
}

interface RangeProps {
  range: DateRange;
  onRangeChange: (range: DateRange) => void;
  disabled: boolean;
}

export function MonthNavigator({ range, onRangeChange, disabled }: RangeProps) {
  const { t } = useTranslation();
  const locale = useDateLocale();
  return (
    <div className="flex items-center rounded-lg border border-border bg-background shadow-sm">
      <Button
        variant="ghost"
        size="icon"
        disabled={disabled}
        onClick={() => onRangeChange(shiftMonth(range, -1))}
        aria-label={t("analytics_a11y.previous_month")}
        data-testid="analytics-previous-month"
      >
        <ChevronLeft />
      </Button>
      <span
        className="min-w-32 px-2 text-center text-xs font-bold tracking-wider"
        aria-live="polite"
        data-testid="analytics-month"
      >
        {format(range.from, "MMMM yyyy", { locale }).toUpperCase()}
      </span>
      <Button
        variant="ghost"
        size="icon"
        disabled={disabled}
        onClick={() => onRangeChange(shiftMonth(range, 1))}
        aria-label={t("analytics_a11y.next_month")}
        data-testid="analytics-next-month"
      >
        <ChevronRight />
      </Button>
    </div>
  );
}

export function CustomRangePicker({ range, onRangeChange, disabled }: RangeProps) {
  const { t } = useTranslation();
  const locale = useDateLocale();
  return (
    <Popover>
      <PopoverTrigger asChild>
        <Button variant="outline" disabled={disabled} data-testid="analytics-custom-range">
          <CalendarDays />
          <span className="hidden sm:inline">{t("analytics.custom_range")}</span>
          <span className="sm:hidden">{t("analytics.range")}</span>
        </Button>
      </PopoverTrigger>
      <PopoverContent align="end" className="w-auto border-0 bg-transparent p-0 shadow-none">
        <Calendar
          mode="range"
          autoFocus
          selected={range}
          defaultMonth={range.from}
          numberOfMonths={isNarrowWindow() ? 1 : 2}
          locale={locale}
          // A half-open selection is only a step on the way; the range changes once both ends are set.
          onSelect={(selection) => {
            const next = selectedRange(selection);
            if (next) onRangeChange(next);
          }}
        />
      </PopoverContent>
    </Popover>
  );
}

interface RateProps {
  rate: string;
  onRateChange: (rate: string) => void;
  disabled: boolean;
}

export function RateMenu({ rate, onRateChange, disabled }: RateProps) {
  const { t } = useTranslation();
  const inputId = useId();
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button
          variant="outline"
          size="icon"
          disabled={disabled}
          aria-label={t("analytics.hourly_rate")}
          data-testid="analytics-rate-button"
        >
          <DollarSign className="text-emerald-500" />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="w-56 p-3">
        <DropdownMenuLabel className="px-0" asChild>
          <label htmlFor={inputId}>{t("analytics.hourly_rate")}</label>
        </DropdownMenuLabel>
        <Input
          id={inputId}
          type="number"
          inputMode="decimal"
          placeholder="0.00"
          value={rate}
          onChange={(event) => onRateChange(event.target.value)}
          // The menu's type-ahead would otherwise take the digits.
          onKeyDown={(event) => event.stopPropagation()}
          data-testid="analytics-rate-input"
        />
        <p className="mt-2 text-xs text-muted-foreground">{t("analytics.hourly_rate_desc")}</p>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

export function ExportButton({
  generating,
  disabled,
  onExport,
}: {
  generating: boolean;
  disabled: boolean;
  onExport: () => void;
}) {
  const { t } = useTranslation();
  return (
    <Button
      title={t("analytics.export_report")}
      aria-label={t("analytics.export_report")}
      disabled={disabled || generating}
      onClick={onExport}
      data-testid="analytics-export"
    >
      {generating ? <Clock className="animate-spin" /> : <Download />}
      <span className="hidden md:inline">{t("analytics.export_report")}</span>
    </Button>
  );
}
