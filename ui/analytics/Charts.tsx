import {
  Bar,
  BarChart,
  CartesianGrid,
  Cell,
  Pie,
  PieChart,
  ResponsiveContainer,
  Tooltip,
  XAxis,
  YAxis,
} from "recharts";
import { useTranslation } from "../i18n";
import { Badge } from "../kit";
import { isNarrowWindow } from "./HeaderControls";
import { sharePercent, type DayHours, type NamedHours } from "./summary";
import { oneDecimal } from "../time/format";

const tooltipStyle = {
  backgroundColor: "var(--background)",
  borderColor: "var(--border)",
  borderRadius: "8px",
  boxShadow: "0 4px 12px rgba(0,0,0,0.1)",
  fontSize: "12px",
};

export function DailyBarChart({ data, label }: { data: DayHours[]; label: string }) {
  const { t } = useTranslation();
  const narrow = isNarrowWindow();
  const tick = { fontSize: narrow ? 10 : 12, fill: "var(--muted-foreground)" };
  return (
    <div className="h-[250px] w-full md:h-[350px]" role="img" aria-label={label} data-testid="analytics-bars">
      <ResponsiveContainer width="100%" height="100%">
        <BarChart data={data} margin={{ top: 10, right: 10, left: -20, bottom: 0 }}>
          <defs>
            <linearGradient id="barGradient" x1="0" y1="0" x2="0" y2="1">
              <stop offset="0%" stopColor="#3b82f6" stopOpacity={0.8} />
              <stop offset="100%" stopColor="#3b82f6" stopOpacity={0.3} />
            </linearGradient>
          </defs>
          <CartesianGrid strokeDasharray="3 3" vertical={false} stroke="var(--muted)" />
          <XAxis dataKey={narrow ? "shortLabel" : "date"} axisLine={false} tickLine={false} tick={tick} />
          <YAxis axisLine={false} tickLine={false} tick={tick} />
          <Tooltip contentStyle={tooltipStyle} cursor={{ fill: "var(--muted)", opacity: 0.4 }} />
          <Bar
            dataKey="hours"
            name={t("log_time.hours")}
            barSize={narrow ? 15 : 30}
            radius={[4, 4, 0, 0]}
            fill="url(#barGradient)"
          />
        </BarChart>
      </ResponsiveContainer>
    </div>
  );
}

interface DonutProps {
  data: NamedHours[];
  totalHours: number;
  colorOf: (index: number) => string;
  label: string;
  testId: string;
}

export function SplitDonut({ data, totalHours, colorOf, label, testId }: DonutProps) {
  const narrow = isNarrowWindow();
  return (
    <div data-testid={testId}>
      <div className="h-[200px] w-full md:h-[300px]" role="img" aria-label={label}>
        <ResponsiveContainer width="100%" height="100%">
          <PieChart>
            <Pie
              data={data}
              dataKey="hours"
              nameKey="name"
              cx="50%"
              cy="50%"
              innerRadius={narrow ? 40 : 60}
              outerRadius={narrow ? 80 : 100}
              paddingAngle={5}
            >
              {data.map((item, i) => (
                <Cell key={item.name} fill={colorOf(i)} />
              ))}
            </Pie>
            <Tooltip contentStyle={{ fontSize: "12px", borderRadius: "8px" }} />
          </PieChart>
        </ResponsiveContainer>
      </div>
      <ul className="mt-4 space-y-2">
        {data.map((item, i) => (
          <li key={item.name} className="flex items-center gap-2 text-sm" data-testid="legend-row">
            <span className="size-3 shrink-0 rounded-full" style={{ backgroundColor: colorOf(i) }} />
            <span className="min-w-0 flex-1 truncate" data-testid="legend-name">
              {item.name}
            </span>
            <span className="font-semibold tabular-nums" data-testid="legend-hours">
              {oneDecimal(item.hours)}h
            </span>
            <Badge variant="secondary" className="tabular-nums">
              {sharePercent(item.hours, totalHours).toFixed(0)}%
            </Badge>
          </li>
        ))}
      </ul>
    </div>
  );
}
