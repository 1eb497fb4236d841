import { useCallback, useRef, useState } from "react";
import { failureText } from "../data/useRedmine";
import { openSaveDialog, writeFileBytes } from "../host";
import { useTranslation } from "../i18n";
import { toast } from "../kit";
import { loadPdfLibrary } from "../time/pdf";
import { buildReport, reportFileName, type ReportInput } from "./report";

/**
 * Builds the report from the figures of the moment the export starts and saves it where the user
 * chooses. One report at a time; a cancelled dialog ends quietly.
 */
export function useReportExport() {
  const { t } = useTranslation();
  const [generating, setGenerating] = useState(false);
  const running = useRef(false);

  const exportReport = useCallback(
    async (input: Omit<ReportInput, "t" | "now">) => {
      if (running.current) return;
      running.current = true;
      setGenerating(true);
      const toastId = toast.loading(t("analytics.preparing_pdf"), {
        description: t("analytics.pdf_wait"),
      });
      try {
        const library = await loadPdfLibrary();
        const now = new Date();
        const doc = buildReport(library, { ...input, t: (key) => t(key), now });
        const path = await openSaveDialog({
          defaultPath: reportFileName(now),
          filters: [{ name: "PDF", extensions: ["pdf"] }],
        });
        if (path === null) {
          toast.dismiss(toastId);
          return;
        }
        await writeFileBytes(path, new Uint8Array(doc.output("arraybuffer")));
        toast.dismiss(toastId);
        toast.success(t("week.generated", { type: "PDF" }), { description: t("analytics.pdf_saved") });
      } catch (error) {
        console.error("Error generating PDF:", error);
        toast.dismiss(toastId);
        toast.error(t("analytics.pdf_error"), { description: failureText(error) });
      } finally {
        running.current = false;
        setGenerating(false);
      }
    },
    [t],
  );

  return { generating, exportReport };
}
