// The view registry: mode id → view, filled once while the page starts and
// looked up afresh by `S.mode` at every use.

import type { View } from './contract';

/** The eleven mode ids in registration order (the fallback takes the first registered). */
export const MODE_IDS = [
  'chladni', 'water', 'turing', 'harmonograph', 'phyllotaxis', 'rose',
  'resonance', 'spectrum', 'terrain', 'interference', 'fourier',
] as const;

// No prototype: a mode id such as "constructor" must not find an inherited member.
export const RENDERERS: Record<string, View | undefined> = Object.create(null);

/** Registers a view under its mode id; a second registration of an id replaces nothing. */
export function registerView(id: string, view: View): void {
  if (!(id in RENDERERS) && view && typeof view === 'object') RENDERERS[id] = view;
}

/** The view of a mode id, or none. */
export function viewOf(mode: string): View | undefined {
  return RENDERERS[mode];
}

/** A mode id that is registered: the id itself, else "resonance", else the first registered id. */
export function knownMode(mode: string): string {
  if (mode in RENDERERS) return mode;
  if ('resonance' in RENDERERS) return 'resonance';
  const first = Object.keys(RENDERERS)[0];
  return first ?? 'resonance';
}
