/** Restarts the whole front-end from the stored settings (every data-hook copy is created anew). */
export function reloadPage(): void {
  window.location.reload();
}
