/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

export default defineConfig({
  plugins: [react(), tailwindcss()],
  clearScreen: false,
  server: { port: 1420, strictPort: true, host: "127.0.0.1" },
  // package.json's "sideEffects": nothing of ours runs on import but the catalogue and the style
  // sheets, so a module that only lazily loaded parts use stays out of the window's first script.
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    chunkSizeWarningLimit: 1500,
    // All-ASCII scripts: JavaScriptCore keeps a script's source as one-byte text only when no
    // character of it lies above U+00FF; a single "…" doubles the memory its source holds.
    rolldownOptions: { output: { charset: "ascii" } },
  },
  test: {
    environment: "jsdom",
    globals: false,
    setupFiles: ["./vitest.setup.ts"],
    // Stylesheets are empty in tests, except one read as text.
    css: { include: [/styles\.css\?raw$/] },
    // Component tests render whole dialogs; a loaded or two-core machine needs more than the default 5 s.
    testTimeout: 20_000,
    include: ["**/*.test.{ts,tsx}"],
    exclude: ["node_modules/**", "dist/**", "e2e/**"],
  },
});
