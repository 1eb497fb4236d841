// The PDF library and its table plug-in are big and needed only for exports, so they load on the
// first export and are kept for later ones. A failed load is forgotten so a retry can succeed.
import type { jsPDF as JsPdf } from "jspdf";

export interface PdfLibrary {
  jsPDF: typeof JsPdf;
  autoTable: typeof import("jspdf-autotable").default;
}

let loading: Promise<PdfLibrary> | null = null;

export function loadPdfLibrary(): Promise<PdfLibrary> {
  loading ??= Promise.all([import("jspdf"), import("jspdf-autotable")]).then(
    ([pdf, table]) => ({ jsPDF: pdf.jsPDF, autoTable: table.default }),
    (error: unknown) => {
      loading = null;
      throw error;
    },
  );
  return loading;
}
