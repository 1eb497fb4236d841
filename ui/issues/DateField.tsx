import { format } from "date-fns";
import { Calendar as CalendarIcon } from "lucide-react";
import { useDateLocale } from "../i18n";
import { Button, Calendar, Label, Popover, PopoverContent, PopoverTrigger } from "../kit";

interface DateFieldProps {
  id: string;
  label: string;
  value: Date | undefined;
  onChange: (date: Date | undefined) => void;
}

/** A day shown as "dd/MM/yyyy" on a button that opens the calendar; choosing the chosen day clears it. */
export function DateField({ id, label, value, onChange }: DateFieldProps) {
  const locale = useDateLocale();
  return (
    <div className="flex flex-col gap-1.5">
      <Label
        htmlFor={id}
        className="flex items-center gap-1.5 [&_svg]:size-3.5 [&_svg]:text-muted-foreground"
      >
        <CalendarIcon aria-hidden="true" />
        {label}
      </Label>
      <Popover>
        <PopoverTrigger asChild>
          <Button id={id} variant="outline" className="w-full justify-start font-normal" data-testid={id}>
            <CalendarIcon aria-hidden="true" />
            {value ? format(value, "dd/MM/yyyy") : "--/--/----"}
          </Button>
        </PopoverTrigger>
        <PopoverContent align="start" className="w-auto p-0">
          <Calendar
            mode="single"
            selected={value}
            defaultMonth={value}
            onSelect={onChange}
            locale={locale}
            autoFocus
          />
        </PopoverContent>
      </Popover>
    </div>
  );
}
