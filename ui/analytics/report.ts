// The two-page activity report: key figures and the project table on the first page, every entry
// on the second (both tables run on over further pages when long).
import { format } from "date-fns";
import type { jsPDF as JsPdf } from "jspdf";
import type { TimeEntry } from "../data/useRedmine";
import type { PdfLibrary } from "../time/pdf";
import { entryHours, sharePercent, type DateRange, type Summary } from "./summary";
import { oneDecimal } from "../time/format";

type Rgb = [number, number, number];
const ACCENT: Rgb = [59, 130, 246];
const DARK: Rgb = [31, 41, 55];
const BOX_OUTLINE: Rgb = [200, 200, 200];
const ALTERNATE_ROW: Rgb = [245, 247, 250];
const PAGE_WIDTH = 210;
const MARGIN = 15;

export interface ReportInput {
  range: DateRange;
  summary: Summary;
  entries: TimeEntry[];
  t: (key: string) => string;
  now: Date;
}

export function reportFileName(now: Date): string {
  return `reporte_redmine_${format(now, "yyyyMMdd")}.pdf`;
}

function header(doc: JsPdf, { range, t, now }: ReportInput) {
  doc.setFillColor(...DARK);
  doc.rect(0, 0, PAGE_WIDTH, 40, "F");
  doc.setTextColor(255, 255, 255);
  doc.setFont("helvetica", "bold");
  doc.setFontSize(24);
  doc.text(t("analytics.report_title"), 15, 20);
  doc.setFont("helvetica", "normal");
  doc.setFontSize(10);
  const period = `${format(range.from, "dd/MM/yyyy")} - ${format(range.to, "dd/MM/yyyy")}`;
  doc.text(`${t("week.period")} ${period}`, 15, 28);
  doc.text(`${t("analytics.generated_on")} ${format(now, "dd/MM/yyyy HH:mm")}`, 15, 33);
}

function keyFigures(doc: JsPdf, { summary, t }: ReportInput) {
  const figures = [
    [t("analytics.total_hours_kpi"), `${oneDecimal(summary.totalHours)}h`],
    [t("analytics.estimated_value_kpi"), `${summary.estimatedRevenue.toLocaleString()}€`],
    [t("analytics.daily_avg_kpi"), `${oneDecimal(summary.avgDaily)}h`],
  ];
  doc.setTextColor(...DARK);
  doc.setDrawColor(...BOX_OUTLINE);
  figures.forEach(([label, value], i) => {
    const x = 15 + i * 67;
    doc.roundedRect(x, 55, 60, 25, 3, 3, "S");
    doc.setFont("helvetica", "normal");
    doc.setFontSize(8);
    doc.text(label, x + 5, 63);
    doc.setFont("helvetica", "bold");
    doc.setFontSize(18);
    doc.text(value, x + 5, 73);
  });
}

function sectionTitle(doc: JsPdf, text: string, y: number) {
  doc.setTextColor(...DARK);
  doc.setFont("helvetica", "bold");
  doc.setFontSize(14);
  doc.text(text, 15, y);
}

/** Builds the whole document; the caller saves its bytes. */
export function buildReport({ jsPDF, autoTable }: PdfLibrary, input: ReportInput): JsPdf {
  const { summary, entries, t } = input;
  const doc = new jsPDF({ orientation: "portrait", unit: "mm", format: "a4" });
  const margin = { left: MARGIN, right: MARGIN };

  header(doc, input);
  keyFigures(doc, input);
  sectionTitle(doc, t("analytics.dist_projects"), 95);
  autoTable(doc, {
    startY: 100,
    margin,
    head: [[t("common.project"), t("log_time.hours"), t("analytics.percent_total")]],
    body: summary.projectData.map((p) => [
      p.name,
      `${oneDecimal(p.hours)}h`,
      `${oneDecimal(sharePercent(p.hours, summary.totalHours))}%`,
    ]),
    headStyles: { fillColor: DARK },
  });

  doc.addPage();
  sectionTitle(doc, t("analytics.detailed_time_log"), 20);
  autoTable(doc, {
    startY: 25,
    margin,
    head: [[t("log_time.date"), t("common.project"), t("common.task_comment"), t("log_time.hours")]],
    body: entries.map((entry) => [
      entry.spent_on,
      entry.project?.name || "-",
      entry.comments || "-",
      `${oneDecimal(entryHours(entry))}h`,
    ]),
    headStyles: { fillColor: ACCENT },
    alternateRowStyles: { fillColor: ALTERNATE_ROW },
  });
  return doc;
}
