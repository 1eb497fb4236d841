// Priority badges draw a priority's colour as text over a light wash of the same colour, which for
// most colours reads below 4.5:1. The text keeps the colour's hue but is mixed toward the theme's
// foreground (dark in the light theme, light in the dark one) just enough to read in both themes.

export interface BadgeStyle {
  color: string;
  backgroundColor: string;
  borderColor: string;
}

type Rgb = readonly [number, number, number];

// The themes' foreground and the surfaces a badge sits on (card, due-soon card, muted panel), as the
// style sheet defines them.
const THEMES: { foreground: Rgb; surfaces: Rgb[] }[] = [
  {
    foreground: [15, 23, 42],
    surfaces: [
      [255, 255, 255],
      [255, 248, 243],
      [241, 245, 249],
    ],
  },
  {
    foreground: [248, 250, 252],
    surfaces: [
      [15, 23, 42],
      [27, 28, 41],
      [30, 41, 59],
    ],
  },
];
// The strongest wash of its own colour a badge sits on (alpha 0.1 for the default ones).
const WASH = 0.1;
const MIN_RATIO = 4.6;

const mix = (a: Rgb, b: Rgb, share: number): Rgb =>
  [0, 1, 2].map((i) => a[i] * share + b[i] * (1 - share)) as unknown as Rgb;

function luminance(rgb: Rgb): number {
  const [r, g, b] = rgb.map((v) => {
    const c = v / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

export function contrastRatio(a: Rgb, b: Rgb): number {
  const [x, y] = [luminance(a), luminance(b)];
  return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
}

export function parseHex(hex: string): Rgb {
  return [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)) as unknown as Rgb;
}

const shares = new Map<string, number>();

/** The percentage of the colour kept in its text (the rest is the foreground), in steps of 5. */
export function textShare(hex: string): number {
  const known = shares.get(hex);
  if (known !== undefined) return known;
  const colour = parseHex(hex);
  const readable = (share: number) =>
    THEMES.every(({ foreground, surfaces }) =>
      surfaces.every(
        (surface) =>
          contrastRatio(mix(colour, foreground, share / 100), mix(colour, surface, WASH)) >= MIN_RATIO,
      ),
    );
  let share = 100;
  while (share > 0 && !readable(share)) share -= 5;
  shares.set(hex, share);
  return share;
}

/** The readable text colour of a "#rrggbb" badge colour. */
export function badgeText(hex: string): string {
  return `color-mix(in srgb, ${hex} ${textShare(hex)}%, var(--foreground))`;
}

const HEX_COLOUR = /^#[0-9a-fA-F]{6}$/;

/** A priority's stored colour when it is a "#rrggbb" one, else null. */
export function storedColour(
  colours: Readonly<Record<string, string>> | null | undefined,
  priorityId: number | undefined,
): string | null {
  const hex = priorityId === undefined ? undefined : colours?.[String(priorityId)];
  return hex && HEX_COLOUR.test(hex) ? hex : null;
}

/** The badge of a "#rrggbb" colour: a wash and a border of it, and readable text. */
export function colourBadge(hex: string): BadgeStyle {
  return { backgroundColor: `${hex}15`, color: badgeText(hex), borderColor: `${hex}30` };
}

/** A badge of one of the built-in colours: a lighter wash and border than a stored colour's. */
export function tintBadge(hex: string): BadgeStyle {
  const rgb = parseHex(hex).join(", ");
  return { backgroundColor: `rgba(${rgb}, 0.1)`, color: badgeText(hex), borderColor: `rgba(${rgb}, 0.2)` };
}

/** The badge of a priority without a stored colour. */
export const DEFAULT_BADGE = tintBadge("#3b82f6");
