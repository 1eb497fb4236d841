import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
// The catalogue initialises on import, in Spanish, before anything renders.
import "../i18n";
import "../kit/styles.css";
import { AppShell } from "../shell/AppShell";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <AppShell />
  </StrictMode>,
);
