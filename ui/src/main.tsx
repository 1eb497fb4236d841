import { StrictMode } from "react";
import { LazyMotion } from "framer-motion";
import { createRoot } from "react-dom/client";
// The catalogue initialises on import, in Spanish, before anything renders.
import "../i18n";
import "../kit/styles.css";
import { AppShell, beginShellStartup } from "../shell/AppShell";

const loadMotionFeatures = () => import("../kit/motion-features").then((module) => module.default);

const startup = beginShellStartup();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <LazyMotion features={loadMotionFeatures} strict>
      <AppShell startup={startup} />
    </LazyMotion>
  </StrictMode>,
);
