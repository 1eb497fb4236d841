// The week's CSV and PDF files, written where the user chooses through the save dialog.
import { format, parseISO } from "date-fns";
import type { TimeEntry } from "../data/types";
import { openSaveDialog, writeFileBytes } from "../host";
import { oneDecimal } from "./format";
import { loadPdfLibrary } from "./pdf";
import { buildCsv, csvBytes, fileStamp, issueSubject, totalHours } from "./weekLogic";

type T = (key: string) => string;

export const tableHeader = (t: T) => [
  t("log_time.date"),
  t("common.project"),
  t("common.task_comment"),
  t("log_time.hours"),
  t("log_time.activity"),
];

/** Writes the CSV; false when the user cancelled the dialog. */
export async function exportCsv(t: T, entries: TimeEntry[], now: Date): Promise<boolean> {
  const bytes = csvBytes(buildCsv(tableHeader(t), entries));
  const path = await openSaveDialog({
    filters: [{ name: "CSV", extensions: ["csv"] }],
    defaultPath: `redmine_time_entries_${fileStamp(now)}.csv`,
  });
  if (path === null) return false;
  await writeFileBytes(path, bytes);
  return true;
}

/** The weekly report as PDF bytes. */
export async function buildWeekPdf(t: T, entries: TimeEntry[], days: Date[]): Promise<Uint8Array> {
  const { jsPDF, autoTable } = await loadPdfLibrary();
  const doc = new jsPDF({ orientation: "portrait", unit: "mm", format: "a4" });
  doc.setFillColor(31, 41, 55);
  doc.rect(0, 0, 210, 30, "F");
  doc.setTextColor(255, 255, 255);
  doc.setFont("helvetica", "bold");
  doc.setFontSize(18);
  doc.text(t("week.report_title"), 15, 15);
  doc.setFont("helvetica", "normal");
  doc.setFontSize(10);
  const period = `${format(days[0], "dd/MM/yyyy")} - ${format(days[6], "dd/MM/yyyy")}`;
  doc.text(`${t("week.period")} ${period}`, 15, 22);
  doc.text(`${t("week.total_hours")} ${oneDecimal(totalHours(entries))}h`, 15, 26);
  autoTable(doc, {
    startY: 40,
    head: [tableHeader(t)],
    body: entries.map((e) => [
      format(parseISO(e.spent_on), "dd/MM/yyyy"),
      e.project?.name || "-",
      issueSubject(e) ?? (e.comments || "-"),
      `${oneDecimal(e.hours)}h`,
      e.activity?.name || "-",
    ]),
    headStyles: { fillColor: [59, 130, 246] },
    alternateRowStyles: { fillColor: [245, 247, 250] },
    margin: { left: 15, right: 15 },
  });
  return new Uint8Array(doc.output("arraybuffer"));
}

/** Writes the PDF; false when the user cancelled the dialog. */
export async function exportPdf(t: T, entries: TimeEntry[], days: Date[], now: Date): Promise<boolean> {
  const bytes = await buildWeekPdf(t, entries, days);
  const path = await openSaveDialog({
    filters: [{ name: "PDF", extensions: ["pdf"] }],
    defaultPath: `redmine_time_entries_weekly_${fileStamp(now)}.pdf`,
  });
  if (path === null) return false;
  await writeFileBytes(path, bytes);
  return true;
}
