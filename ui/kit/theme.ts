// The theme and the text size live only as classes on the html element.

export const FONT_SIZE_CLASSES = ["font-small", "font-normal", "font-large", "font-xl"] as const;

/** Puts "font-" + size on the html element in place of any earlier text-size class; empty leaves it alone. */
export function applyFontSize(
  size: string | null | undefined,
  root: HTMLElement = document.documentElement,
): void {
  if (!size) return;
  root.classList.remove(...FONT_SIZE_CLASSES);
  root.classList.add(`font-${size}`);
}

/** Dark for "dark", light for anything else. */
export function applyTheme(
  theme: string | null | undefined,
  root: HTMLElement = document.documentElement,
): void {
  root.classList.toggle("dark", theme === "dark");
}
