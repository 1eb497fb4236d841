import { cn } from "../kit";

export type CardIconName = "grid" | "menu" | "play" | "chevron";

/**
 * One of the icons every card shows, drawn as an image (the stylesheet's `card-icon-*` rules) in the
 * theme's text colour; `muted` takes the muted text colour.
 */
export function CardIcon({ name, muted = false }: { name: CardIconName; muted?: boolean }) {
  return <span aria-hidden className={cn("card-icon", `card-icon-${name}`, muted && "card-icon-muted")} />;
}
