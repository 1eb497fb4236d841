import { useEffect, useMemo, useState } from "react";
import { BarChart3, Briefcase, FileText, PieChart, Target } from "lucide-react";
import { useTranslation } from "../i18n";
import {
  Badge,
  Card,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  Tabs,
  TabsContent,
  TabsList,
  TabsTrigger,
} from "../kit";
import { DailyBarChart, SplitDonut } from "./Charts";
import { EntriesTable } from "./EntriesTable";
import { CustomRangePicker, ExportButton, MonthNavigator, RateMenu } from "./HeaderControls";
import { KeyFigures } from "./KeyFigures";
import { readStoredRate, storeRate } from "./rate";
import { activityColor, monthRange, projectColor, summarize, type DateRange } from "./summary";
import { useRangeEntries } from "./useRangeEntries";
import { useReportExport } from "./useReportExport";

export interface AnalyticsViewProps {
  refreshKey: number;
}

function LoadingOverlay() {
  const { t } = useTranslation();
  return (
    <div
      className="absolute inset-0 z-30 flex flex-col items-center justify-center gap-4 bg-background/80 backdrop-blur-sm"
      role="status"
      data-testid="analytics-loading"
    >
      <div className="size-12 animate-spin rounded-full border-4 border-primary/20 border-t-primary" />
      <p className="animate-pulse text-sm font-semibold tracking-widest uppercase">{t("common.loading")}</p>
    </div>
  );
}

export function AnalyticsView({ refreshKey }: AnalyticsViewProps) {
  const { t } = useTranslation();
  const [range, setRange] = useState<DateRange>(() => monthRange(new Date()));
  const [rate, setRate] = useState(readStoredRate);
  const { entries, loading } = useRangeEntries(range, refreshKey);
  const { generating, exportReport } = useReportExport();

  // Written on every showing too, so a missing key then holds the rate in use.
  useEffect(() => storeRate(rate), [rate]);

  const summary = useMemo(
    () =>
      summarize(entries, range, rate, {
        withoutProject: t("week.without_project"),
        withoutActivity: t("analytics.management"),
      }),
    [entries, range, rate, t],
  );

  return (
    <div className="relative h-full overflow-y-auto" data-testid="analytics-view">
      {loading && <LoadingOverlay />}
      <div className="mx-auto flex max-w-7xl flex-col gap-6 p-4 md:p-6">
        <header className="flex flex-col gap-4 md:flex-row md:items-center md:justify-between">
          <div>
            <h1 className="text-2xl font-bold tracking-tight">{t("app.analytics")}</h1>
            <p className="text-sm text-muted-foreground">{t("analytics.subtitle")}</p>
          </div>
          <div className="flex flex-wrap items-center gap-2">
            <MonthNavigator range={range} onRangeChange={setRange} disabled={loading} />
            <CustomRangePicker range={range} onRangeChange={setRange} disabled={loading} />
            <RateMenu rate={rate} onRateChange={setRate} disabled={loading} />
            <ExportButton
              generating={generating}
              disabled={loading}
              onExport={() => void exportReport({ range, summary, entries })}
            />
          </div>
        </header>

        <KeyFigures summary={summary} rate={rate} />

        <Tabs defaultValue="overview" className="flex flex-col gap-2">
          <TabsList className="self-start">
            <TabsTrigger value="overview" className="gap-2">
              <BarChart3 className="size-4" />
              {t("analytics.intensity_tab")}
            </TabsTrigger>
            <TabsTrigger value="projects" className="gap-2">
              <PieChart className="size-4" />
              {t("analytics.distribution_tab")}
            </TabsTrigger>
            <TabsTrigger value="details" className="gap-2">
              <FileText className="size-4" />
              {t("analytics.records_tab")}
            </TabsTrigger>
          </TabsList>

          <TabsContent value="overview">
            <Card>
              <CardHeader>
                <CardTitle>{t("analytics.daily_dist_title")}</CardTitle>
                <CardDescription>{t("analytics.daily_dist_desc")}</CardDescription>
              </CardHeader>
              <CardContent>
                <DailyBarChart data={summary.dailyData} label={t("analytics.daily_dist_title")} />
              </CardContent>
            </Card>
          </TabsContent>

          <TabsContent value="projects" className="grid gap-4 lg:grid-cols-2">
            <Card>
              <CardHeader>
                <CardTitle className="flex items-center gap-2">
                  <Briefcase className="size-4" />
                  {t("analytics.project_split_title")}
                </CardTitle>
              </CardHeader>
              <CardContent>
                <SplitDonut
                  data={summary.projectData}
                  totalHours={summary.totalHours}
                  colorOf={projectColor}
                  label={t("analytics.project_split_title")}
                  testId="project-split"
                />
              </CardContent>
            </Card>
            <Card>
              <CardHeader>
                <CardTitle className="flex items-center gap-2">
                  <Target className="size-4" />
                  {t("analytics.activity_type_title")}
                </CardTitle>
              </CardHeader>
              <CardContent>
                <SplitDonut
                  data={summary.activityData}
                  totalHours={summary.totalHours}
                  colorOf={activityColor}
                  label={t("analytics.activity_type_title")}
                  testId="activity-split"
                />
              </CardContent>
            </Card>
          </TabsContent>

          <TabsContent value="details">
            <Card>
              <CardHeader className="flex flex-row items-center justify-between space-y-0">
                <CardTitle>{t("analytics.time_entries_title")}</CardTitle>
                <Badge variant="secondary" data-testid="records-count">
                  {t("analytics.records_count", { count: entries.length })}
                </Badge>
              </CardHeader>
              <CardContent>
                <EntriesTable entries={entries} totalHours={summary.totalHours} />
              </CardContent>
            </Card>
          </TabsContent>
        </Tabs>
      </div>
    </div>
  );
}
