// An in-memory stand-in for the native side, answering the bridge the way the store and the
// Redmine commands do, so component tests run the real data hook end to end.
import { MotionGlobalConfig } from "framer-motion";
import { vi } from "vitest";
import type {
  AccountSummary,
  NameId,
  PriorityColors,
  Project,
  SearchHit,
  Settings,
} from "../../data/useRedmine";

export interface FakeNative {
  settings: Settings;
  accounts: (AccountSummary & { apiKey: string })[];
  projects: Project[];
  priorities: NameId[];
  activities: NameId[];
  priorityColors: PriorityColors;
  validKey: string;
  searchReply: SearchHit[];
  /** Answers to commands only some views use (a test adds its own), taking precedence over the built-in ones. */
  extraCommands: Record<string, (args: Record<string, unknown>) => unknown>;
  /** Commands that fail with the given error text. */
  failures: Record<string, string>;
  /** Every invocation, in order; API keys are kept so tests can check what was sent. */
  calls: { cmd: string; args: Record<string, unknown> }[];
  invoke: (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;
  callsOf: (cmd: string) => Record<string, unknown>[];
}

export function project(id: number, name: string, parent: NameId | null = null): Project {
  return {
    id,
    name,
    identifier: name.toLowerCase(),
    description: null,
    status: 1,
    is_public: true,
    parent,
    trackers: [],
    issue_categories: null,
  };
}

export function baseSettings(overrides: Partial<Settings> = {}): Settings {
  return {
    language: "es",
    font_size: "normal",
    theme: "light",
    active_account_id: null,
    url: null,
    api_key: null,
    default_activity_id: null,
    show_subtasks_in_tabrivo: false,
    timer_reminder_minutes: 60,
    timer_rounding_minutes: 0,
    last_project_id: null,
    last_nav_stack: [],
    weekly_goal: 40,
    daily_goal: 8,
    working_days: { "1": 8, "2": 8, "3": 8, "4": 8, "5": 8, "6": 0, "0": 0 },
    ...overrides,
  };
}

const STORE_KINDS: Record<string, (v: unknown) => boolean> = {
  language: (v) => typeof v === "string",
  font_size: (v) => typeof v === "string",
  theme: (v) => typeof v === "string",
  url: (v) => typeof v === "string",
  api_key: (v) => typeof v === "string",
  active_account_id: Number.isInteger,
  default_activity_id: Number.isInteger,
  timer_reminder_minutes: Number.isInteger,
  timer_rounding_minutes: Number.isInteger,
  last_project_id: Number.isInteger,
  weekly_goal: (v) => typeof v === "number",
  daily_goal: (v) => typeof v === "number",
  last_nav_stack: () => true,
  working_days: () => true,
  show_subtasks_in_tabrivo: () => true,
};

export function createFakeNative(settings: Settings = baseSettings()): FakeNative {
  let configured: { url: string; apiKey: string } | null = null;
  const fake: FakeNative = {
    settings,
    accounts: [],
    projects: [],
    priorities: [],
    activities: [],
    priorityColors: {},
    validKey: "good-key",
    searchReply: [],
    extraCommands: {},
    failures: {},
    calls: [],
    callsOf: (cmd) => fake.calls.filter((c) => c.cmd === cmd).map((c) => c.args),
    invoke: (cmd, args = {}) => {
      fake.calls.push({ cmd, args: structuredClone(args) });
      try {
        if (cmd in fake.failures) throw new Error(fake.failures[cmd]);
        return Promise.resolve(answer(cmd, args));
      } catch (error) {
        // The bridge rejects with the command's bare error text, not an Error.
        // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
        return Promise.reject(error instanceof Error ? error.message : String(error));
      }
    },
  };

  const requireClient = () => {
    if (!configured) throw new Error("Redmine client not configured");
    if (configured.apiKey !== fake.validKey) throw new Error("ERR_AUTH");
  };

  const activeAccount = () => fake.accounts.find((a) => a.id === fake.settings.active_account_id);

  const readConfig = (): Settings => {
    const account = activeAccount();
    return structuredClone({
      ...fake.settings,
      url: account?.url ?? null,
      api_key: account?.apiKey ?? null,
    });
  };

  const saveConfig = (data: Record<string, unknown>) => {
    const account = activeAccount();
    if (!account && typeof data.url === "string" && typeof data.api_key === "string") {
      const id = fake.accounts.length + 1;
      fake.accounts.push({ id, name: "Principal", url: data.url, apiKey: data.api_key });
      fake.settings.active_account_id = id;
    }
    for (const [key, value] of Object.entries(data)) {
      const fits = STORE_KINDS[key];
      if (!fits || value === null || value === undefined || !fits(value)) continue;
      if (key === "url" || key === "api_key") {
        const target = activeAccount();
        if (target) {
          if (key === "url") target.url = value as string;
          else target.apiKey = value as string;
        }
        continue;
      }
      (fake.settings as unknown as Record<string, unknown>)[key] = value;
    }
  };

  function answer(cmd: string, args: Record<string, unknown>): unknown {
    const extra = fake.extraCommands[cmd];
    if (extra) return extra(args);
    switch (cmd) {
      case "get_config_velk":
        return readConfig();
      case "save_config_velk":
        saveConfig(args.data as Record<string, unknown>);
        return null;
      case "setup_redmine":
        configured = { url: String(args.url), apiKey: String(args.apiKey) };
        return null;
      case "get_current_user_velk":
        requireClient();
        return { id: 1, login: "admin", firstname: "Redmine", lastname: "Admin", mail: null };
      case "get_projects_velk":
        requireClient();
        return structuredClone(fake.projects);
      case "search_issues_velk":
        requireClient();
        return structuredClone(fake.searchReply);
      case "get_accounts_velk":
        return fake.accounts.map(({ id, name, url }) => ({ id, name, url }));
      case "add_account_velk": {
        const id = Math.max(0, ...fake.accounts.map((a) => a.id)) + 1;
        fake.accounts.push({
          id,
          name: String(args.name),
          url: String(args.url),
          apiKey: String(args.apiKey),
        });
        return id;
      }
      case "delete_account_velk":
        fake.accounts = fake.accounts.filter((a) => a.id !== args.id);
        return null;
      case "get_activities_velk":
        requireClient();
        return structuredClone(fake.activities);
      case "get_priorities_velk":
        requireClient();
        return structuredClone(fake.priorities);
      case "get_priority_colors_velk":
        return { ...fake.priorityColors };
      case "save_priority_color_velk":
        fake.priorityColors[String(args.priorityId)] = String(args.colorHex);
        return null;
      case "open_logs_velk":
        return null;
      default:
        throw new Error(`Command ${cmd} not found`);
    }
  }

  return fake;
}

/** A configured store: one active account pointing at a server that accepts `validKey`. */
export function configuredFake(overrides: Partial<Settings> = {}): FakeNative {
  const fake = createFakeNative(baseSettings({ active_account_id: 1, ...overrides }));
  fake.accounts.push({ id: 1, name: "Work", url: "http://127.0.0.1:3000", apiKey: fake.validKey });
  return fake;
}

/**
 * jsdom lacks the pointer-capture and scrolling calls that Radix menus and selects make; animations
 * are skipped so that fake timers never leave a view half way through its exit.
 */
export function installDomShims(): void {
  MotionGlobalConfig.skipAnimations = true;
  const proto = window.HTMLElement.prototype as unknown as Record<string, unknown>;
  proto.hasPointerCapture ??= vi.fn(() => false);
  proto.setPointerCapture ??= vi.fn();
  proto.releasePointerCapture ??= vi.fn();
  proto.scrollIntoView ??= vi.fn();
  window.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
}
