import { useEffect, useRef, useState } from "react";
import { format } from "date-fns";
import { useRedmine, type TimeEntry } from "../data/useRedmine";
import { useTranslation } from "../i18n";
import { toast } from "../kit";
import type { DateRange } from "./summary";

const DAY = "yyyy-MM-dd";

/**
 * The logged time of the key's owner in `range`, loaded again on every change of the range, of
 * `refreshKey`, of readiness or of the language. Only the newest request may land: a slow reply
 * for a range the user has already left is dropped.
 */
export function useRangeEntries(range: DateRange, refreshKey: number) {
  const { t } = useTranslation();
  const { isRedmineReady, getTimeEntries } = useRedmine();
  const [entries, setEntries] = useState<TimeEntry[]>([]);
  const [loading, setLoading] = useState(true);
  const latest = useRef(0);

  useEffect(() => {
    if (!isRedmineReady) return;
    const request = ++latest.current;
    const current = () => request === latest.current;
    // The flag marks the request this effect sends; it ends with the reply.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setLoading(true);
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
        if (current()) setLoading(false);
      });
  }, [range, refreshKey, isRedmineReady, t, getTimeEntries]);

  // A reply after the view is gone must not land either.
  useEffect(
    () => () => {
      latest.current++;
    },
    [],
  );

  return { entries, loading };
}
