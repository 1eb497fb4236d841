import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { AppWindow, FolderOpen, Settings as SettingsIcon, Shield, X, type LucideIcon } from "lucide-react";
import {
  useRedmine,
  type AccountSummary,
  type NameId,
  type PriorityColors,
  type Settings,
  type SettingsPatch,
} from "../data/useRedmine";
import { invoke } from "../host";
import { changeLanguage, useTranslation } from "../i18n";
import { Button, Dialog, DialogContent, DialogDescription, DialogTitle, applyTheme, cn, toast } from "../kit";
import { AccountSection } from "./AccountSection";
import { AppSection } from "./AppSection";
import { reloadPage } from "./reload";
import { emptySettingsForm, formFromSettings, preferencesPayload, type SettingsForm } from "./settingsForm";

export const SERVER_SAVE_RELOAD_DELAY_MS = 500;

type SectionId = "account" | "app";

const SECTIONS: { id: SectionId; labelKey: string; icon: LucideIcon }[] = [
  { id: "account", labelKey: "settings.account", icon: Shield },
  { id: "app", labelKey: "settings.app", icon: AppWindow },
];

export interface SettingsDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** Stores the keys given; resolves false (after telling the user) when storing failed. */
  onSave: (data: SettingsPatch) => Promise<boolean>;
  initialConfig: Settings | null;
}

const errorText = (error: unknown, fallback: string) =>
  error instanceof Error && error.message ? error.message : fallback;

function openLogFolder() {
  invoke("open_logs_velk", {}).catch(() => {});
}

export function SettingsDialog({ open, onOpenChange, onSave, initialConfig }: SettingsDialogProps) {
  const { t, i18n } = useTranslation();
  const redmine = useRedmine();
  const { testConnection, getActivities, savePriorityColor, isRedmineReady } = redmine;

  const [section, setSection] = useState<SectionId>("account");
  const [form, setForm] = useState<SettingsForm>(emptySettingsForm);
  const [accounts, setAccounts] = useState<AccountSummary[]>([]);
  const [activities, setActivities] = useState<NameId[]>([]);
  const [priorities, setPriorities] = useState<NameId[]>([]);
  const [priorityColors, setPriorityColors] = useState<PriorityColors>({});
  const [addFormOpen, setAddFormOpen] = useState(false);
  const [newAccountName, setNewAccountName] = useState("");
  const [busy, setBusy] = useState(false);

  // The opening reads whatever the props and the hook hold at that moment; later changes while
  // the dialog stays open must not overwrite what the user is editing.
  const latest = useRef({ initialConfig, redmine });
  useLayoutEffect(() => {
    latest.current = { initialConfig, redmine };
  });

  const loadAccounts = useCallback(() => {
    latest.current.redmine
      .getAccounts()
      .then((list: AccountSummary[]) => setAccounts(list))
      .catch(() => {});
  }, []);

  useEffect(() => {
    const { initialConfig: config, redmine: hook } = latest.current;
    if (!open || !config) return;
    setForm(formFromSettings(config, i18n.language));
    if (!hook.isRedmineReady) return;
    loadAccounts();
    hook
      .getActivities()
      .then((list: NameId[]) => setActivities(list))
      .catch(() => {});
    Promise.all([hook.getPriorities(), hook.getPriorityColors()])
      .then(([list, colors]: [NameId[], PriorityColors]) => {
        setPriorities(list);
        setPriorityColors(colors);
      })
      .catch(() => {});
    // Only the opening itself triggers a read.
  }, [open, i18n, loadAccounts]);

  const update = useCallback((patch: Partial<SettingsForm>) => setForm((f) => ({ ...f, ...patch })), []);

  const chooseAccount = async (account: AccountSummary) => {
    if (!(await onSave({ active_account_id: account.id }))) return;
    toast.success(t("common.loading"));
    onOpenChange(false);
    reloadPage();
  };

  const deleteAccount = (account: AccountSummary) => {
    redmine
      .deleteAccount(account.id)
      .then(() => loadAccounts())
      .catch(() => {});
  };

  const addAccount = async (name: string) => {
    try {
      await redmine.addAccount(name, "https://", "");
    } catch {
      return false;
    }
    setNewAccountName("");
    setAddFormOpen(false);
    loadAccounts();
    toast.success(t("common.success"));
    return true;
  };

  // After a successful test the hook's operations are recreated for the new client; the activities
  // are read with those, once the render that carries them has happened.
  const [activitiesAfterTest, setActivitiesAfterTest] = useState(false);
  useEffect(() => {
    if (!activitiesAfterTest || !isRedmineReady) return;
    // A one-shot request: the flag is spent as the read goes out.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setActivitiesAfterTest(false);
    getActivities()
      .then((list: NameId[]) => setActivities(list))
      .catch((error: unknown) => toast.error(errorText(error, t("common.error"))))
      .finally(() => setBusy(false));
  }, [activitiesAfterTest, isRedmineReady, getActivities, t]);

  const test = async () => {
    setBusy(true);
    try {
      const user = await testConnection(form.url, form.apiKey);
      toast.success(`${t("common.success")}! Hi, ${user.firstname ?? ""}.`);
      setActivitiesAfterTest(true);
    } catch (error) {
      toast.error(errorText(error, t("common.error")));
      setBusy(false);
    }
  };

  const saveServer = async () => {
    if (form.url === "" || form.apiKey === "") {
      toast.error(t("errors.required_fields"));
      return;
    }
    setBusy(true);
    try {
      await testConnection(form.url, form.apiKey);
    } catch (error) {
      toast.error(errorText(error, t("common.error")));
      setBusy(false);
      return;
    }
    const stored = await onSave({ url: form.url, api_key: form.apiKey });
    setBusy(false);
    if (!stored) return;
    toast.success(t("common.success"));
    setTimeout(reloadPage, SERVER_SAVE_RELOAD_DELAY_MS);
  };

  const toggleTheme = () => {
    const theme = form.theme === "dark" ? "light" : "dark";
    update({ theme });
    applyTheme(theme);
  };

  const savePreferences = async () => {
    if (!(await onSave(preferencesPayload(form)))) return;
    await changeLanguage(form.language);
    // The instance's own lookup already follows the new language; this render's `t` does not.
    toast.success(i18n.t("common.success"));
  };

  const saveColor = useCallback(
    (priorityId: number, color: string) => {
      savePriorityColor(priorityId, color).catch(() => {});
    },
    [savePriorityColor],
  );

  const sectionButton = ({ id, labelKey, icon: Icon }: (typeof SECTIONS)[number], compact: boolean) => (
    <button
      key={id}
      type="button"
      onClick={() => setSection(id)}
      aria-pressed={section === id}
      className={cn(
        "flex items-center gap-2 rounded-xl text-sm font-semibold transition-colors",
        compact ? "shrink-0 px-3 py-1.5" : "w-full px-3 py-2.5",
        section === id ? "bg-primary text-primary-foreground shadow" : "text-muted-foreground hover:bg-muted",
      )}
      data-testid={compact ? `section-${id}-bar` : `section-${id}`}
    >
      <Icon className="size-4" />
      {t(labelKey)}
    </button>
  );

  const logsButton = (className?: string) => (
    <Button
      variant="ghost"
      className={cn("justify-start", className)}
      onClick={openLogFolder}
      data-testid="open-logs"
    >
      <FolderOpen />
      {t("settings.logs")}
    </Button>
  );

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        className="flex h-full max-h-none w-full max-w-none flex-col border-border gap-0 overflow-hidden rounded-none p-0 sm:rounded-none md:h-[700px] md:w-[95vw] md:max-w-[56rem] md:flex-row md:rounded-3xl"
        data-testid="settings-dialog"
      >
        <DialogTitle className="sr-only">{t("settings.title")}</DialogTitle>
        <DialogDescription className="sr-only">{t("settings.title")}</DialogDescription>

        <aside className="hidden w-56 shrink-0 flex-col gap-1 border-r border-border bg-muted/30 p-4 md:flex">
          <div className="mb-4 flex items-center gap-2 px-2 text-lg font-bold">
            <SettingsIcon className="size-5 text-primary" />
            {t("settings.title")}
          </div>
          {SECTIONS.map((s) => sectionButton(s, false))}
          <div className="mt-auto">{logsButton("w-full")}</div>
        </aside>

        <div className="border-b border-border md:hidden">
          <div className="flex items-center gap-2 py-3 pr-12 pl-4 font-bold">
            <SettingsIcon className="size-5 text-primary" />
            <span className="flex-1">{t("settings.title")}</span>
            <Button
              variant="ghost"
              size="icon"
              onClick={() => onOpenChange(false)}
              aria-label={t("common.close")}
            >
              <X />
            </Button>
          </div>
          <div className="scrollbar-hide flex gap-2 overflow-x-auto px-4 pb-3">
            {SECTIONS.map((s) => sectionButton(s, true))}
          </div>
        </div>

        <div className="min-h-0 flex-1 overflow-y-auto p-5 md:p-8">
          {section === "account" ? (
            <AccountSection
              accounts={accounts}
              activeAccountId={initialConfig?.active_account_id}
              onChooseAccount={(account) => void chooseAccount(account)}
              onDeleteAccount={deleteAccount}
              onAddAccount={addAccount}
              url={form.url}
              apiKey={form.apiKey}
              onUrlChange={(url) => update({ url })}
              onApiKeyChange={(apiKey) => update({ apiKey })}
              busy={busy}
              onTest={() => void test()}
              onSaveServer={() => void saveServer()}
              addFormOpen={addFormOpen}
              setAddFormOpen={setAddFormOpen}
              newAccountName={newAccountName}
              setNewAccountName={setNewAccountName}
            />
          ) : (
            <AppSection
              form={form}
              update={update}
              activities={activities}
              priorities={priorities}
              priorityColors={priorityColors}
              onSaveColor={saveColor}
              onToggleTheme={toggleTheme}
              onSavePreferences={() => void savePreferences()}
            />
          )}
        </div>

        <div className="flex items-center justify-between gap-2 border-t border-border p-3 md:hidden">
          {logsButton()}
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {t("common.close")}
          </Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}
