import type { ReactNode } from "react";
import { AnimatePresence, m } from "framer-motion";
import { CalendarDays, Layers, LayoutGrid, TrendingUp, type LucideIcon } from "lucide-react";
import { useTranslation } from "../i18n";
import { Tabs, TabsList, TabsTrigger, cn } from "../kit";

export type TabId = "tabrivo" | "week" | "projects" | "analytics";

const TABS: { id: TabId; icon: LucideIcon; labelKey: string }[] = [
  { id: "tabrivo", icon: LayoutGrid, labelKey: "tabrivo.board" },
  { id: "week", icon: CalendarDays, labelKey: "week.title" },
  { id: "projects", icon: Layers, labelKey: "projects.projects" },
  { id: "analytics", icon: TrendingUp, labelKey: "app.analytics" },
];

const triggerId = (tab: TabId) => `main-tab-${tab}`;
const panelId = (tab: TabId) => `main-panel-${tab}`;

interface MainTabsProps {
  active: TabId;
  onChange: (tab: TabId) => void;
  /** The active tab's view; only it is mounted, so each visit creates the view afresh. */
  children: ReactNode;
}

export function MainTabs({ active, onChange, children }: MainTabsProps) {
  const { t } = useTranslation();
  return (
    <Tabs
      value={active}
      onValueChange={(value) => onChange(value as TabId)}
      className="flex min-h-0 flex-1 flex-col"
    >
      <div className="hidden px-6 pt-3 md:block">
        <TabsList className="h-10">
          {TABS.map(({ id, icon: Icon, labelKey }) => (
            <TabsTrigger
              key={id}
              value={id}
              id={triggerId(id)}
              // Only the active view exists, so only its tab may point at a panel.
              aria-controls={id === active ? panelId(id) : undefined}
              // A light primary tint over the page colour: a stronger one, or one over the muted bar,
              // leaves the primary text below the readable contrast.
              className="gap-2 px-4 data-[state=active]:bg-[color-mix(in_srgb,var(--primary)_8%,var(--background))] data-[state=active]:text-primary"
            >
              <Icon className="size-4" />
              {t(labelKey)}
            </TabsTrigger>
          ))}
        </TabsList>
      </div>
      <AnimatePresence mode="wait" initial={false}>
        <m.div
          key={active}
          initial={{ opacity: 0, y: 10 }}
          animate={{ opacity: 1, y: 0 }}
          exit={{ opacity: 0, y: -10 }}
          transition={{ duration: 0.2 }}
          className="min-h-0 flex-1 overflow-hidden pb-16 md:pb-0"
          role="tabpanel"
          id={panelId(active)}
          aria-labelledby={triggerId(active)}
          data-testid={`view-${active}`}
        >
          {children}
        </m.div>
      </AnimatePresence>
      <nav className="fixed right-0 bottom-0 left-0 z-40 flex h-16 items-stretch border-t border-border bg-background/95 backdrop-blur md:hidden">
        {TABS.map(({ id, icon: Icon, labelKey }) => (
          <button
            key={id}
            type="button"
            onClick={() => onChange(id)}
            className={cn(
              "flex flex-1 flex-col items-center justify-center gap-1 text-[10px] font-semibold uppercase",
              id === active ? "text-primary" : "text-muted-foreground",
            )}
            aria-current={id === active ? "page" : undefined}
          >
            <Icon className={cn("size-5", id === active && "fill-primary/20")} />
            {t(labelKey)}
          </button>
        ))}
      </nav>
    </Tabs>
  );
}
