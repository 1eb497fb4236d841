import type { TimeEntry } from "../data/useRedmine";
import { useTranslation } from "../i18n";
import { entryHours } from "./summary";
import { format, isValid, parseISO } from "date-fns";
import { oneDecimal } from "../time/format";

function EntryRow({ entry }: { entry: TimeEntry }) {
  const { t } = useTranslation();
  const day = parseISO(entry.spent_on);
  return (
    <tr className="border-b border-border/60 align-top" data-testid="entry-row">
      <td className="py-2 pr-3 text-xs whitespace-nowrap text-muted-foreground">
        {isValid(day) ? format(day, "dd/MM/yy") : entry.spent_on}
      </td>
      <td className="py-2 pr-3">
        <div className="text-xs font-medium text-blue-600 dark:text-blue-400">
          {entry.project?.name || t("analytics.general")}
        </div>
        <div className="line-clamp-2 text-sm md:line-clamp-1" data-testid="entry-comments">
          {entry.comments || t("detail.no_description")}
        </div>
        {entry.issue && <div className="text-xs text-muted-foreground">#{entry.issue.id}</div>}
      </td>
      <td className="py-2 text-right font-bold tabular-nums" data-testid="entry-hours">
        {oneDecimal(entryHours(entry))}h
      </td>
    </tr>
  );
}

/** The entries in the order of the reply; the footer carries the range's total. */
export function EntriesTable({ entries, totalHours }: { entries: TimeEntry[]; totalHours: number }) {
  const { t } = useTranslation();
  return (
    <table className="w-full text-left" data-testid="entries-table">
      <thead>
        <tr className="border-b border-border text-xs text-muted-foreground">
          <th className="py-2 pr-3 font-semibold">{t("log_time.date")}</th>
          <th className="py-2 pr-3 font-semibold">{t("common.details")}</th>
          <th className="py-2 text-right font-semibold">{t("log_time.hours")}</th>
        </tr>
      </thead>
      <tbody>
        {entries.length === 0 ? (
          <tr>
            <td colSpan={3} className="py-8 text-center text-sm text-muted-foreground">
              {t("analytics.no_records_period")}
            </td>
          </tr>
        ) : (
          entries.map((entry) => <EntryRow key={entry.id} entry={entry} />)
        )}
      </tbody>
      <tfoot>
        <tr className="font-bold">
          <td colSpan={2} className="py-3 pr-3 text-right text-xs uppercase">
            {t("analytics.accumulated_total")}
          </td>
          <td className="py-3 text-right tabular-nums" data-testid="entries-total">
            {oneDecimal(totalHours)}h
          </td>
        </tr>
      </tfoot>
    </table>
  );
}
