import { AnimatePresence, motion } from "framer-motion";
import { Loader2, Search, X } from "lucide-react";
import type { SearchHit } from "../data/useRedmine";
import { useTranslation } from "../i18n";
import { Input } from "../kit";

interface GlobalSearchProps {
  text: string;
  hits: SearchHit[];
  searching: boolean;
  onTextChange: (text: string) => void;
  onChoose: (hit: SearchHit) => void;
}

export function GlobalSearch({ text, hits, searching, onTextChange, onChoose }: GlobalSearchProps) {
  const { t } = useTranslation();
  const panelOpen = text !== "" && (searching || hits.length > 0);

  return (
    <div className="relative w-full max-w-md">
      <Search className="pointer-events-none absolute top-1/2 left-3 size-4 -translate-y-1/2 text-muted-foreground" />
      <Input
        value={text}
        onChange={(event) => onTextChange(event.target.value)}
        placeholder={t("common.search_task_by_id_or_name")}
        className="h-10 rounded-xl border-border bg-muted/40 pr-9 pl-9"
        data-testid="global-search"
      />
      {text !== "" && (
        <button
          type="button"
          aria-label={t("common.close")}
          onClick={() => onTextChange("")}
          className="absolute top-1/2 right-2 flex size-6 -translate-y-1/2 items-center justify-center rounded-md text-muted-foreground hover:bg-accent hover:text-accent-foreground"
        >
          <X className="size-4" />
        </button>
      )}
      <AnimatePresence>
        {panelOpen && (
          <motion.div
            initial={{ opacity: 0, y: 10 }}
            animate={{ opacity: 1, y: 0 }}
            exit={{ opacity: 0, y: 10 }}
            transition={{ duration: 0.15 }}
            className="absolute top-full right-0 left-0 z-50 mt-2 max-h-[400px] overflow-y-auto rounded-xl border border-border bg-popover p-1 text-popover-foreground shadow-xl"
            data-testid="search-panel"
          >
            {searching ? (
              <div className="flex items-center gap-2 px-3 py-3 text-sm text-muted-foreground">
                <Loader2 className="size-4 animate-spin" />
                {t("common.searching")}
              </div>
            ) : (
              hits.map((hit) => (
                <button
                  key={hit.id}
                  type="button"
                  onClick={() => onChoose(hit)}
                  className="flex w-full flex-col gap-0.5 rounded-lg px-3 py-2 text-left hover:bg-accent hover:text-accent-foreground"
                  data-testid="search-hit"
                >
                  <span className="flex w-full items-center justify-between gap-2 text-xs">
                    <span className="font-bold text-primary">#{hit.id}</span>
                    <span className="truncate text-muted-foreground">{hit.project?.name}</span>
                  </span>
                  <span className="line-clamp-2 text-sm">{hit.title}</span>
                </button>
              ))
            )}
          </motion.div>
        )}
      </AnimatePresence>
    </div>
  );
}
