import * as React from "react";
import { Toaster as Sonner, toast as sonnerToast, type ToasterProps } from "sonner";

function currentTheme(): "light" | "dark" {
  return document.documentElement.classList.contains("dark") ? "dark" : "light";
}

// Toasts follow the theme class on the html element, so they match the settings rather than the OS.
function useHtmlTheme(): "light" | "dark" {
  const [theme, setTheme] = React.useState(currentTheme);
  React.useEffect(() => {
    const observer = new MutationObserver(() => setTheme(currentTheme()));
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ["class"] });
    return () => observer.disconnect();
  }, []);
  return theme;
}

// The toast host is as costly to build as a column of cards, so the window's first drawing goes
// without it: it is built once the page is idle, or at once for a toast that comes sooner (the
// library hands a late host the toasts made before it).
let hostWanted = false;
const listeners = new Set<() => void>();
function wantHost(): void {
  if (hostWanted) return;
  hostWanted = true;
  for (const listener of listeners) listener();
}
function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

function useHostWanted(): boolean {
  const wanted = React.useSyncExternalStore(subscribe, () => hostWanted);
  React.useEffect(() => {
    if (wanted) return;
    const idle = window.requestIdleCallback
      ? window.requestIdleCallback(wantHost, { timeout: 2000 })
      : window.setTimeout(wantHost, 300);
    return () => (window.cancelIdleCallback ? window.cancelIdleCallback(idle) : window.clearTimeout(idle));
  }, [wanted]);
  return wanted;
}

export function Toaster(props: ToasterProps) {
  const theme = useHtmlTheme();
  const wanted = useHostWanted();
  return wanted ? <Sonner theme={theme} className="toaster group" {...props} /> : null;
}
Toaster.displayName = "Toaster";

/** The library's `toast`, which also has the host built if it is not yet. */
export const toast: typeof sonnerToast = new Proxy(sonnerToast, {
  apply(target, _self, args: Parameters<typeof sonnerToast>) {
    wantHost();
    return target(...args);
  },
  get(target, key, receiver) {
    const value: unknown = Reflect.get(target, key, receiver);
    if (typeof value !== "function") return value;
    return (...args: unknown[]) => {
      wantHost();
      return (value as (...a: unknown[]) => unknown).apply(target, args);
    };
  },
});

export type { ToasterProps };
