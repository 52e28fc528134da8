// Choosing the current view and the geometry overlay: the view's enter and
// leave notices, the texts that describe the view ("How this view works",
// the purpose line, the badge, the stage's accessible name) and the pressed
// overlay chip. What follows a change of view (caption, symmetry readout,
// overlay, still frame) is the wiring's business.

import type { MappingInfo, View } from '../views/contract';
import { knownMode } from '../views/registry';
import { DEFAULT_LIMITS, modeInfo, modeLabel } from './catalogue';
import type { AppContext } from './context';
import { resetSymmetry } from '../base/state';
import { put, show } from '../base/text';

/** The texts of "How this view works" and the purpose line for a mode. */
function mappingFor(mode: string, view: View | undefined, menuLabel?: string) {
  const cat = modeInfo[mode] ?? {};
  const own: MappingInfo | undefined = view?.mappingInfo;
  const title = menuLabel ?? own?.title ?? cat.title ?? mode;
  return {
    title,
    purpose: view?.purpose ?? cat.purpose ?? '',
    mappingTitle: (own ? own.title : cat.title) || title,
    description: (own ? own.description : cat.description) ?? '',
    formula: (own ? own.formula : cat.formula) ?? '',
    limits: (own && own.limits) || cat.limits || DEFAULT_LIMITS,
  };
}

export function createSelection(ctx: AppContext) {
  const { S, store, views } = ctx;
  const $ = (id: string) => document.getElementById(id);

  /** Makes `mode` (or its fallback) the current view and updates everything that describes it. */
  function selectMode(requested: string): void {
    const mode = knownMode(views, String(requested));
    const old = views[S.mode];
    const changed = mode !== S.mode;
    if (changed) {
      if (old && typeof old.onLeave === 'function') ctx.log.guard(() => old.onLeave!());
      ctx.visit.dispose();
    }
    store.update('mode', (s) => {
      s.mode = mode;
      s.symmetry = resetSymmetry();
    });
    const view = views[mode];
    if (changed && view && typeof view.onEnter === 'function') ctx.log.guard(() => view.onEnter!());

    const menu = $('visualizationMode') as HTMLSelectElement | null;
    if (menu && menu.value !== mode) menu.value = mode;
    const stage = $('visualizer');
    if (stage && stage.dataset.mode !== mode) stage.dataset.mode = mode;

    const option = menu ? Array.from(menu.options).find((o) => o.value === mode) : undefined;
    const m = mappingFor(mode, view, option?.textContent ?? modeLabel(mode));
    put($('modePurpose'), m.purpose);
    put($('mappingTitle'), m.mappingTitle);
    put($('mappingDescription'), m.description);
    put($('mappingFormula'), m.formula);
    put($('mappingLimits'), m.limits);
    const plate = $('plate');
    const label = `${m.title} visualization of the current sound`;
    if (plate && plate.getAttribute('aria-label') !== label) plate.setAttribute('aria-label', label);

    show($('geometryTools'), !(view && view.geometryApplicable === false));
    put($('badge'), view && typeof view.badge === 'string' ? view.badge : '');
  }

  /** Makes a chip's overlay current and presses only that chip. */
  function selectOverlay(chip: Element | null | undefined): void {
    if (!chip) return;
    const value = chip.getAttribute('data-overlay');
    if (!value) return;
    store.update('overlay', (s) => { s.overlay = value; });
    const row = chip.parentElement;
    if (row) {
      for (const c of Array.from(row.querySelectorAll('[data-overlay]'))) {
        const pressed = String(c === chip);
        if (c.getAttribute('aria-pressed') !== pressed) c.setAttribute('aria-pressed', pressed);
      }
    }
  }

  return { selectMode, selectOverlay };
}

export type Selection = ReturnType<typeof createSelection>;
