import { afterEach, describe, expect, it } from "vitest";
import { cleanup, act, render, screen } from "@testing-library/react";
import fixture from "./quoted-texts.fixture.json";
import { changeLanguage, en, es, getDateLocale, i18n, t, useTranslation } from "./index";

type Catalogue = Record<string, Record<string, string>>;

function flatten(catalogue: Catalogue): Map<string, string> {
  const out = new Map<string, string>();
  for (const [group, texts] of Object.entries(catalogue)) {
    for (const [key, text] of Object.entries(texts)) out.set(`${group}.${key}`, text);
  }
  return out;
}

const flat = { es: flatten(es), en: flatten(en) };
const placeholders = (text: string) => [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();
const ONLY_SPANISH = "detail.no_notes";

afterEach(async () => {
  cleanup();
  await act(() => changeLanguage("es"));
});

describe("catalogue contents", () => {
  it("both languages hold the same keys, except the Spanish-only one", () => {
    const esKeys = [...flat.es.keys()].filter((k) => k !== ONLY_SPANISH).sort();
    expect([...flat.en.keys()].sort()).toEqual(esKeys);
    expect(flat.es.has(ONLY_SPANISH)).toBe(true);
    expect(flat.en.has(ONLY_SPANISH)).toBe(false);
  });

  it("holds every listed key, group by group, with the listed counts", () => {
    for (const [group, keys] of Object.entries(fixture.keys)) {
      expect(Object.keys(es[group as keyof typeof es]), group).toEqual(keys.map((k) => k.split(".")[1]));
      expect(keys.length, group).toBe(fixture.keyCounts[group as keyof typeof fixture.keyCounts]);
    }
    expect(Object.keys(es)).toEqual(Object.keys(fixture.keys));
  });

  it("every placeholder of a text appears in its translation", () => {
    for (const [key, text] of flat.es) {
      if (key === ONLY_SPANISH) continue;
      expect(placeholders(flat.en.get(key)!), key).toEqual(placeholders(text));
    }
  });

  it("uses only the known placeholder names and no markup", () => {
    const known = new Set(["message", "id", "column", "hours", "type", "count", "item", "position"]);
    for (const lang of ["es", "en"] as const) {
      for (const [key, text] of flat[lang]) {
        for (const name of placeholders(text)) expect(known.has(name), `${lang} ${key}`).toBe(true);
        expect(text, `${lang} ${key}`).not.toMatch(/<[a-z/]/i);
        expect(text.trim(), `${lang} ${key}`).not.toBe("");
      }
    }
  });

  it("holds every quoted text verbatim", () => {
    const quoted = Object.entries(fixture.texts as Record<string, { es: string | null; en: string | null }>);
    expect(quoted.length).toBeGreaterThan(200);
    for (const [key, texts] of quoted) {
      for (const lang of ["es", "en"] as const) {
        if (texts[lang] === null) expect(flat[lang].has(key), `${lang} ${key}`).toBe(false);
        else expect(flat[lang].get(key), `${lang} ${key}`).toBe(texts[lang]);
      }
    }
  });

  it.each([
    ["detail.creating_subtask_for", "Creando subtarea para: ", "Creating subtask for: "],
    ["week.goal_reached", "¡Objetivo alcanzado! 🎉", "Weekly goal reached! 🎉"],
    ["timer.discard_title", "¿Descartar tiempo?", "Discard time?"],
  ])("keeps blanks, inverted marks and the emoji of %s", (key, esText, enText) => {
    expect(flat.es.get(key)).toBe(esText);
    expect(flat.en.get(key)).toBe(enText);
  });
});

describe("lookup", () => {
  it("starts in Spanish", () => {
    expect(i18n.language).toBe("es");
    expect(t("app.init_loading")).toBe("Iniciando Tabrivo...");
  });

  it.each([
    ["es", "Tarea #12 movida a Review"],
    ["en", "Issue #12 moved to Review"],
  ])("fills placeholders in %s", async (lang, expected) => {
    await changeLanguage(lang);
    expect(t("tabrivo.move_success", { id: 12, column: "Review" })).toBe(expected);
  });

  it.each([
    ["es", "1 días"],
    ["en", "1 days"],
  ])("has no plural variants (%s)", async (lang, expected) => {
    await changeLanguage(lang);
    expect(t("analytics.days_unit", { count: 1 })).toBe(expected);
  });

  it("falls back to Spanish, then to the caller's default, then to the key", async () => {
    await changeLanguage("en");
    expect(t("detail.no_notes")).toBe("Sin comentarios");
    expect(t("common.page", "Pág")).toBe("Pág");
    expect(t("tabrivo.new_column", { defaultValue: "Nueva Columna" })).toBe("Nueva Columna");
    expect(t("projects.hidden_projects", "Proyectos Ocultos")).toBe("Hidden Projects");
    expect(t("common.page")).toBe("common.page");
  });

  it("shows Spanish texts and dates for a language without a catalogue", async () => {
    await changeLanguage("fr");
    expect(t("common.save")).toBe("Guardar");
    expect(getDateLocale(i18n.language).code).toBe("es");
    expect(getDateLocale("en").code).toBe("en-US");
  });

  it("inserts values unescaped and components show them as typed", () => {
    const value = "<b>Review & co</b>";
    expect(t("common.error_msg", { message: value })).toBe(`Error: ${value}`);
    function Message() {
      const { t: tt } = useTranslation();
      return <p data-testid="msg">{tt("common.error_msg", { message: value })}</p>;
    }
    render(<Message />);
    expect(screen.getByTestId("msg").textContent).toBe(`Error: ${value}`);
    expect(screen.getByTestId("msg").querySelector("b")).toBeNull();
  });

  it("re-renders text-showing components on a language switch, without a reload", async () => {
    function Label() {
      const { t: tt } = useTranslation();
      return <span>{tt("common.save")}</span>;
    }
    render(<Label />);
    expect(screen.getByText("Guardar")).toBeInTheDocument();
    await act(() => changeLanguage("en"));
    expect(screen.getByText("Save")).toBeInTheDocument();
  });
});
