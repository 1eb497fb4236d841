import { useEffect, useRef, useState } from "react";
import { format } from "date-fns";
import { useRedmine, type TimeEntry } from "../data/useRedmine";
import { useTranslation } from "../i18n";
import { toast } from "../kit";
import type { DateRange } from "./summary";

const DAY = "yyyy-MM-dd";

/** What a request was sent for: loading lasts until the request for exactly these has ended. */
interface RequestFor {
  range: DateRange;
  refreshKey: number;
  getTimeEntries: unknown;
  t: unknown;
}

const sameRequest = (a: RequestFor | null, b: RequestFor) =>
  a !== null &&
  a.range === b.range &&
  a.refreshKey === b.refreshKey &&
  a.getTimeEntries === b.getTimeEntries &&
  a.t === b.t;

/**
 * The logged time of the key's owner in `range`, loaded again on every change of the range, of
 * `refreshKey`, of readiness or of the language. Only the newest request may land: a slow reply
 * for a range the user has already left is dropped.
 *
 * Loading is derived in render rather than set by the effect, so the very render that changes the
 * range already counts as loading: no frame shows the last range's entries as the new range's.
 */
export function useRangeEntries(range: DateRange, refreshKey: number) {
  const { t } = useTranslation();
  const { isRedmineReady, getTimeEntries } = useRedmine();
  const [entries, setEntries] = useState<TimeEntry[]>([]);
  const [ended, setEnded] = useState<RequestFor | null>(null);
  const latest = useRef(0);
  const wanted: RequestFor = { range, refreshKey, getTimeEntries, t };

  useEffect(() => {
    if (!isRedmineReady) return;
    const sentFor: RequestFor = { range, refreshKey, getTimeEntries, t };
    const request = ++latest.current;
    const current = () => request === latest.current;
    getTimeEntries(format(range.from, DAY), format(range.to, DAY))
      .then((reply) => {
        if (current()) setEntries(reply ?? []);
      })
      .catch((error: unknown) => {
        if (!current()) return;
        console.error("Error fetching analytics data:", error);
        toast.error(t("analytics.error_loading_data"));
      })
      .finally(() => {
        if (current()) setEnded(sentFor);
      });
  }, [range, refreshKey, isRedmineReady, t, getTimeEntries]);

  // A reply after the view is gone must not land either.
  useEffect(
    () => () => {
      latest.current++;
    },
    [],
  );

  return { entries, loading: !isRedmineReady || !sameRequest(ended, wanted) };
}
