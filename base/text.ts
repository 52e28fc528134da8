// Small helpers shared by everything that writes text or shows and hides
// parts of the page. Rounding to a whole number takes halves upward, toward
// +∞, also for negative values, everywhere in the lab.

export const roundHalfUp = (v: number): number => Math.floor(v + 0.5);

/** v clamped to [lo, hi]; a non-finite v maps to lo. */
export const clamp = (v: number, lo: number, hi: number): number =>
  Number.isFinite(v) ? Math.min(hi, Math.max(lo, v)) : lo;

/** The value with that many decimals when finite, else an en dash. */
export function fx(v: number, decimals: number): string {
  return Number.isFinite(v) ? v.toFixed(decimals) : '–';
}

/** A whole number with no-break spaces as the thousands separator. */
export function grouped(n: number): string {
  return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, '\u00a0');
}

/** Writes text only when the element exists and its text differs. */
export function put(e: Element | null | undefined, text: string): void {
  if (e && e.textContent !== text) e.textContent = text;
}

/** Hides or shows an element; display is set too, so a card's own display cannot win. */
export function show(e: HTMLElement | null | undefined, on: boolean): void {
  if (!e) return;
  e.hidden = !on;
  e.style.display = on ? '' : 'none';
}
