import * as React from "react";
import {
  DayPicker,
  useDayPicker,
  type ChevronProps,
  type MonthCaptionProps,
  type RootProps,
} from "react-day-picker";
import { format, type Locale } from "date-fns";
import { es } from "date-fns/locale/es";
import { ChevronLeft, ChevronRight } from "lucide-react";
import { cn } from "./cn";
import { buttonVariants } from "./button";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "./select";

export type CalendarProps = React.ComponentProps<typeof DayPicker>;

const YEARS_AROUND = 10;

const navButtonClasses =
  "pointer-events-auto h-9 w-9 rounded-full border border-border/50 bg-background/80 p-0 shadow-sm [&_svg]:size-5";

function CalendarChevron({ orientation, className }: ChevronProps) {
  const Icon = orientation === "left" ? ChevronLeft : ChevronRight;
  return <Icon className={cn("size-5 text-primary", className)} strokeWidth={3} />;
}

/** Month caption with a year selector above the month's name. */
export function CalendarCaption({
  calendarMonth,
  displayIndex: _displayIndex,
  className,
  ...props
}: MonthCaptionProps) {
  const { goToMonth, dayPickerProps } = useDayPicker();
  const shown = calendarMonth.date;
  const year = shown.getFullYear();
  const years = Array.from({ length: 2 * YEARS_AROUND + 1 }, (_, i) => year - YEARS_AROUND + i);
  const locale = (dayPickerProps.locale as Locale | undefined) ?? es;
  const stop = (event: React.SyntheticEvent) => event.stopPropagation();
  return (
    <div className={cn("flex flex-col items-center justify-center", className)} {...props}>
      <div onClick={stop} onPointerDown={stop} className="relative z-30">
        <Select
          value={String(year)}
          onValueChange={(value) => goToMonth(new Date(Number(value), shown.getMonth(), 1))}
        >
          <SelectTrigger className="h-auto w-auto gap-1 border-0 bg-transparent px-1 py-0 text-[11px] font-black uppercase tracking-[0.2em] text-primary shadow-none transition-transform hover:scale-110">
            <SelectValue />
          </SelectTrigger>
          <SelectContent className="min-w-[100px]">
            {years.map((y) => (
              <SelectItem key={y} value={String(y)}>
                {y}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
      </div>
      <span className="text-[14px] font-black uppercase tracking-[0.15em] drop-shadow-sm">
        {format(shown, "MMMM", { locale })}
      </span>
    </div>
  );
}
CalendarCaption.displayName = "CalendarCaption";

export const Calendar = React.forwardRef<HTMLDivElement, CalendarProps>(
  ({ className, classNames, components, showOutsideDays = true, locale = es, ...props }, ref) => {
    // The root override only exists to hand the caller's ref to the calendar's outer element.
    const Root = React.useMemo(
      () =>
        function CalendarRoot({ rootRef, ...rootProps }: RootProps) {
          const setRefs = (node: HTMLDivElement | null) => {
            for (const target of [rootRef, ref]) {
              if (typeof target === "function") target(node);
              else if (target) target.current = node;
            }
          };
          return <div ref={setRefs} {...rootProps} />;
        },
      [ref],
    );
    return (
      <DayPicker
        showOutsideDays={showOutsideDays}
        locale={locale}
        className={cn("p-3 bg-background rounded-2xl border border-border shadow-2xl", className)}
        classNames={{
          months: "relative flex flex-col gap-4",
          month: "flex flex-col gap-2",
          month_caption: "flex h-14 items-center justify-center",
          nav: "absolute inset-0 h-14 flex items-center justify-between pointer-events-none z-20",
          button_previous: cn(buttonVariants({ variant: "ghost" }), navButtonClasses),
          button_next: cn(buttonVariants({ variant: "ghost" }), navButtonClasses),
          month_grid: "w-full border-collapse",
          weekdays: "flex",
          weekday: "w-8 text-[9px] font-black uppercase text-muted-foreground/50",
          week: "mt-1 flex w-full",
          day: "relative p-0 text-center",
          day_button: cn(
            buttonVariants({ variant: "ghost" }),
            "h-8 w-8 rounded-full p-0 text-[10px] font-bold hover:bg-primary/10",
          ),
          selected:
            "[&>button]:bg-primary [&>button]:text-primary-foreground [&>button]:shadow-md [&>button]:scale-105 [&>button]:hover:bg-primary [&>button]:hover:text-primary-foreground",
          today:
            "[&>button]:bg-muted [&>button]:font-black [&>button]:text-primary [&>button]:ring-1 [&>button]:ring-primary/20",
          outside: "opacity-20",
          disabled: "opacity-50 [&>button]:bg-muted/50",
          hidden: "invisible",
          range_middle: "[&>button]:rounded-none",
          ...classNames,
        }}
        components={{ Chevron: CalendarChevron, MonthCaption: CalendarCaption, Root, ...components }}
        {...props}
      />
    );
  },
);
Calendar.displayName = "Calendar";
