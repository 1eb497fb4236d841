import { i18n } from "../i18n";

/** The text of a failure: its message when it carries one, else the failure written as text. */
export function failureText(failure: unknown): string {
  if (typeof failure === "object" && failure !== null && "message" in failure) {
    const { message } = failure;
    if (typeof message === "string") return message;
  }
  return String(failure);
}

export const NOT_CONFIGURED = "Redmine no configurado";

type Lookup = (key: string) => string;

// Order matters: the first rule whose marker the text contains decides the message.
const RULES: ReadonlyArray<readonly [markers: readonly string[], message: (t: Lookup) => string]> = [
  [["ERR_AUTH"], (t) => t("errors.auth")],
  [["ERR_FORBIDDEN"], (t) => t("errors.forbidden")],
  [["ERR_NOT_FOUND"], (t) => t("errors.not_found")],
  [["ERR_VALIDATION"], (t) => t("errors.validation")],
  [["ERR_SERVER"], (t) => t("errors.server")],
  [["Failed to fetch", "connection", "timeout"], (t) => t("errors.connection")],
  [["Redmine client not configured"], () => NOT_CONFIGURED],
];

/** Turns a failed command into the message the user sees, in the current interface language. */
export function mapCommandError(failure: unknown, t: Lookup = (key) => i18n.t(key)): string {
  const text = failureText(failure);
  for (const [markers, message] of RULES) {
    if (markers.some((marker) => text.includes(marker))) return message(t);
  }
  return `${t("errors.generic")} (${text})`;
}
