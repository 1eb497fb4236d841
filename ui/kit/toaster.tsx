import * as React from "react";
import { Toaster as Sonner, toast, type ToasterProps } from "sonner";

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

export function Toaster(props: ToasterProps) {
  const theme = useHtmlTheme();
  return <Sonner theme={theme} className="toaster group" {...props} />;
}
Toaster.displayName = "Toaster";

export { toast };
export type { ToasterProps };
