import { useState } from "react";
import { Eye, EyeOff, Globe, Loader2, Plus, RefreshCw, Save, Trash2, X } from "lucide-react";
import type { AccountSummary } from "../data/useRedmine";
import { useTranslation } from "../i18n";
import { Badge, Button, Input, Label, cn } from "../kit";

interface AccountSectionProps {
  accounts: AccountSummary[];
  activeAccountId: number | null | undefined;
  onChooseAccount: (account: AccountSummary) => void;
  onDeleteAccount: (account: AccountSummary) => void;
  /** Resolves true when the account was added (the form then closes). */
  onAddAccount: (name: string) => Promise<boolean>;
  url: string;
  apiKey: string;
  onUrlChange: (url: string) => void;
  onApiKeyChange: (apiKey: string) => void;
  busy: boolean;
  onTest: () => void;
  onSaveServer: () => void;
  addFormOpen: boolean;
  setAddFormOpen: (open: boolean) => void;
  newAccountName: string;
  setNewAccountName: (name: string) => void;
}

export function AccountSection(props: AccountSectionProps) {
  const { t } = useTranslation();
  const [showKey, setShowKey] = useState(false);
  const { accounts, activeAccountId, addFormOpen, setAddFormOpen, newAccountName, setNewAccountName } = props;

  const submitNewAccount = () => {
    if (newAccountName === "") return;
    void props.onAddAccount(newAccountName);
  };

  return (
    <div className="space-y-8">
      <section className="space-y-3">
        <div className="flex items-center justify-between gap-2">
          <h3 className="flex items-center gap-2 text-sm font-bold">
            <Globe className="size-4 text-primary" />
            {t("settings.my_accounts")}
          </h3>
          {!addFormOpen && (
            <Button
              variant="outline"
              size="sm"
              onClick={() => setAddFormOpen(true)}
              data-testid="add-account"
            >
              <Plus />
              <span className="hidden sm:inline">{t("settings.add_account")}</span>
              <span className="sm:hidden">{t("common.add")}</span>
            </Button>
          )}
        </div>

        {addFormOpen && (
          <div className="space-y-2 rounded-xl border border-dashed border-primary/40 bg-primary/5 p-3">
            <Label htmlFor="new-account-name">{t("settings.account_name")}</Label>
            <div className="flex gap-2">
              <Input
                id="new-account-name"
                autoFocus
                value={newAccountName}
                placeholder={t("settings.account_name_placeholder")}
                onChange={(event) => setNewAccountName(event.target.value)}
                onKeyDown={(event) => {
                  if (event.key === "Enter") submitNewAccount();
                }}
              />
              <Button onClick={submitNewAccount}>{t("common.save")}</Button>
              <Button
                variant="ghost"
                size="icon"
                onClick={() => setAddFormOpen(false)}
                aria-label={t("common.close")}
              >
                <X />
              </Button>
            </div>
          </div>
        )}

        <ul className="space-y-2" data-testid="account-list">
          {accounts.map((account) => {
            const active = account.id === activeAccountId;
            return (
              <li
                key={account.id}
                className={cn(
                  "flex items-center gap-3 rounded-xl border p-3 transition-colors",
                  active ? "border-primary/50 bg-primary/10" : "border-border hover:bg-muted/50",
                )}
                data-testid="account-row"
                data-active={active}
              >
                <button
                  type="button"
                  onClick={() => props.onChooseAccount(account)}
                  className="flex min-w-0 flex-1 items-center gap-3 text-left"
                >
                  <span
                    className={cn(
                      "flex size-9 shrink-0 items-center justify-center rounded-full text-sm font-bold",
                      active ? "bg-primary text-primary-foreground" : "bg-muted text-muted-foreground",
                    )}
                  >
                    {account.name.charAt(0)}
                  </span>
                  <span className="min-w-0">
                    <span className="block truncate text-sm font-bold uppercase">{account.name}</span>
                    {/* The muted colour is too faint on the active row's tint. */}
                    <span
                      className={cn(
                        "block truncate text-xs",
                        active ? "text-foreground/75" : "text-muted-foreground",
                      )}
                    >
                      {account.url}
                    </span>
                  </span>
                </button>
                {active ? (
                  <Badge>{t("common.active")}</Badge>
                ) : (
                  <Button
                    variant="ghost"
                    size="icon"
                    onClick={() => props.onDeleteAccount(account)}
                    aria-label={`${t("common.delete")} ${account.name}`}
                    className="text-muted-foreground hover:text-red-500"
                  >
                    <Trash2 />
                  </Button>
                )}
              </li>
            );
          })}
        </ul>
      </section>

      <section className="space-y-4 border-t border-border pt-6">
        <h3 className="text-sm font-bold">{t("settings.account")}</h3>
        <div className="space-y-2">
          <Label htmlFor="settings-url">{t("settings.server_url")}</Label>
          <Input
            id="settings-url"
            value={props.url}
            placeholder="https://redmine.example.com"
            onChange={(event) => props.onUrlChange(event.target.value)}
            autoComplete="off"
            spellCheck={false}
          />
        </div>
        <div className="space-y-2">
          <Label htmlFor="settings-api-key">{t("settings.api_key")}</Label>
          <div className="relative">
            <Input
              id="settings-api-key"
              type={showKey ? "text" : "password"}
              value={props.apiKey}
              placeholder="Tu clave secreta"
              onChange={(event) => props.onApiKeyChange(event.target.value)}
              autoComplete="off"
              spellCheck={false}
              className="pr-10"
            />
            <button
              type="button"
              onClick={() => setShowKey((v) => !v)}
              aria-label={t("settings.api_key")}
              aria-pressed={showKey}
              className="absolute top-1/2 right-2 flex size-7 -translate-y-1/2 items-center justify-center rounded-md text-muted-foreground hover:bg-accent"
              data-testid="toggle-api-key"
            >
              {showKey ? <EyeOff className="size-4" /> : <Eye className="size-4" />}
            </button>
          </div>
        </div>
        <div className="flex flex-col-reverse gap-2 sm:flex-row">
          <Button
            variant="outline"
            className="border-dashed sm:flex-[2]"
            onClick={props.onTest}
            disabled={props.busy || props.url === "" || props.apiKey === ""}
            data-testid="test-connection"
          >
            {props.busy ? <Loader2 className="animate-spin" /> : <RefreshCw />}
            {t("settings.test_connection")}
          </Button>
          <Button
            className="sm:flex-1"
            onClick={props.onSaveServer}
            disabled={props.busy}
            data-testid="save-server"
          >
            {props.busy ? <Loader2 className="animate-spin" /> : <Save />}
            {t("common.save")}
          </Button>
        </div>
      </section>
    </div>
  );
}
