import { useTranslation } from "../i18n";

/** What a tab shows until its view is built: the view's title on an empty panel. */
export function ViewPlaceholder({ titleKey }: { titleKey: string }) {
  const { t } = useTranslation();
  return (
    <div className="flex h-full items-center justify-center p-8" data-testid="view-placeholder">
      <p className="text-lg font-semibold text-muted-foreground">{t(titleKey)}</p>
    </div>
  );
}
