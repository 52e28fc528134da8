// The view registry: mode id → view, filled once while the page starts from
// the list of view modules, and looked up afresh by `S.mode` at every use.

import type { View, ViewContext, ViewModule } from './contract';
import { VIEW_MODULES } from './index';

/** The mode ids in registration order (the fallback takes the first registered). */
export const MODE_IDS: readonly string[] = VIEW_MODULES.map((m) => m.id);

export type Registry = Record<string, View | undefined>;

/** A registry with no prototype: a mode id such as "constructor" must not find an inherited member. */
export function createRegistry(): Registry {
  return Object.create(null) as Registry;
}

/** Registers a view under its mode id; a second registration of an id replaces nothing. */
export function registerView(reg: Registry, id: string, view: View): void {
  if (!(id in reg) && view && typeof view === 'object') reg[id] = view;
}

/**
 * Creates and registers the view of every built module, in list order. The
 * module's badge (and, for views that carry their own texts, its purpose and
 * mapping) become members of the view. A view whose creation throws is
 * reported and left out, so the others still start.
 */
export function installViews(
  reg: Registry,
  ctx: ViewContext,
  modules: readonly ViewModule[] = VIEW_MODULES,
  onError: (err: unknown) => void = () => {},
): void {
  for (const m of modules) {
    if (typeof m.create !== 'function') continue;
    let view: View;
    try {
      view = m.create(ctx);
    } catch (err) {
      onError(err);
      continue;
    }
    if (!view || typeof view !== 'object') continue;
    if (view.badge === undefined) view.badge = m.badge;
    if (m.ownTexts) {
      if (view.purpose === undefined) view.purpose = m.purpose;
      if (view.mappingInfo === undefined) view.mappingInfo = m.mapping;
    }
    registerView(reg, m.id, view);
  }
}

/** A mode id that is registered: the id itself, else "resonance", else the first registered id. */
export function knownMode(reg: Registry, mode: string): string {
  if (mode in reg) return mode;
  if ('resonance' in reg) return 'resonance';
  const first = Object.keys(reg)[0];
  return first ?? 'resonance';
}
