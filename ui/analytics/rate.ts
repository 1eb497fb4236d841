// The hourly rate is kept as the text the user typed, JSON-encoded like every stored value.
export const HOURLY_RATE_KEY = "tabrivo_hourly_rate";

/** The stored rate text; "0" when nothing usable is stored or the stored text is empty. */
export function readStoredRate(): string {
  try {
    const raw = localStorage.getItem(HOURLY_RATE_KEY);
    const value: unknown = raw === null ? null : JSON.parse(raw);
    return typeof value === "string" && value !== "" ? value : "0";
  } catch {
    return "0";
  }
}

export function storeRate(rate: string): void {
  try {
    localStorage.setItem(HOURLY_RATE_KEY, JSON.stringify(rate));
  } catch (error) {
    // A full or blocked storage only loses the rate for the next showing.
    console.error("Error saving hourly rate:", error);
  }
}
