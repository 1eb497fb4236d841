/**
 * The message catalogue: one i18next instance holding the Spanish and English texts.
 *
 * Exports:
 * - `i18n`: the initialised i18next instance (the same one react-i18next's hooks use)
 * - `t`: lookup in the current language (Spanish fallback, then the caller's default, then the key)
 * - `useTranslation`: react-i18next's hook, re-exported (returns `t` and `i18n`, re-renders on a switch)
 * - `changeLanguage(code)`: switches the interface language at once, without a reload
 * - `getDateLocale(code)`, `useDateLocale()`: date-fns locale for a language (en-US for "en", Spanish otherwise)
 * - `resources`, `es`, `en`: the catalogues as handed to i18next
 *
 * Importing this module initialises the instance synchronously, so the entry script only has to import it
 * before rendering the root.
 */
import i18next from "i18next";
import { initReactI18next, useTranslation } from "react-i18next";
import type { Locale } from "date-fns";
import { es as esLocale } from "date-fns/locale/es";
import { enUS } from "date-fns/locale/en-US";
import { es } from "./es";
import { en } from "./en";

export const resources = {
  es: { translation: es },
  en: { translation: en },
} as const;

export const i18n = i18next;

if (!i18n.isInitialized) {
  // Resources are inline, so init completes synchronously; the returned promise carries nothing we need.
  void i18n.use(initReactI18next).init({
    resources,
    lng: "es",
    fallbackLng: "es",
    // Texts are rendered as plain React text nodes, which already escape; escaping here would show "&lt;".
    interpolation: { escapeValue: false },
  });
}

export const t: typeof i18n.t = i18n.t.bind(i18n);

// The page's language is the interface's, so that screen readers and hyphenation follow a switch.
function followLanguage(code: string): void {
  if (typeof document !== "undefined") document.documentElement.lang = code;
}
followLanguage(i18n.language);
i18n.on("languageChanged", followLanguage);

export function changeLanguage(code: string): Promise<unknown> {
  return i18n.changeLanguage(code);
}

export function getDateLocale(code: string | undefined): Locale {
  return code === "en" ? enUS : esLocale;
}

/** The date-fns locale of the current interface language; follows language switches. */
export function useDateLocale(): Locale {
  const { i18n: instance } = useTranslation();
  return getDateLocale(instance.language);
}

export { useTranslation, es, en };
