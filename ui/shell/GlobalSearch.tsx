import { AnimatePresence, m } from "framer-motion";
import { Loader2 } from "lucide-react";
import type { SearchHit } from "../data/useRedmine";
import { useTranslation } from "../i18n";
import { SearchInput } from "../kit";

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
      <SearchInput
        value={text}
        onValueChange={onTextChange}
        clearLabel={t("common.close")}
        placeholder={t("common.search_task_by_id_or_name")}
        className="h-10 rounded-xl border-border bg-muted/40"
        data-testid="global-search"
      />
      <AnimatePresence>
        {panelOpen && (
          <m.div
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
          </m.div>
        )}
      </AnimatePresence>
    </div>
  );
}
