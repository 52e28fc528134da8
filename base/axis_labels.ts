// "Hz" or "Notes" on the frequency axes of Spectrum Bloom, Spectral Terrain
// and the track's spectrogram: one setting for the page's lifetime, offered
// beside each chart it labels. Until it is chosen each chart keeps its own
// labels (the spectrum views hertz, the spectrogram notes).

import type { AxisLabels } from '../binding/core';
import type { Logger } from './log';
import type { Owner } from './owner';
import { axisLabelsOf, type State } from './state';
import type { Store } from './store';

/**
 * Connects a radio group (inputs valued "hz" and "notes") to the setting:
 * its checked radio shows what its chart shows, and choosing one sets the
 * setting for every chart.
 */
export function bindAxisChoice(ctx: { readonly S: Readonly<State>; readonly store: Store; readonly log: Logger }, owner: Owner, group: Element | null,
  own: AxisLabels): void {
  if (!group) return;
  const radios = Array.from(group.querySelectorAll<HTMLInputElement>('input[type="radio"]'));
  const sync = (): void => {
    const want = axisLabelsOf(ctx.S, own);
    for (const r of radios) r.checked = r.value === want;
  };
  sync();
  owner.listen(group, 'change', (e: Event) => {
    const r = e.target;
    if (!(r instanceof HTMLInputElement) || !r.checked || (r.value !== 'hz' && r.value !== 'notes')) return;
    const v: AxisLabels = r.value;
    ctx.log.guard(() => ctx.store.update('axis', (s) => { s.axisLabels = v; }));
  });
  owner.adopt(ctx.store.subscribe((c) => { if (c.has('axis')) sync(); }));
}

/** The markup of one such group: a visible label and two radios. */
export function axisChoiceMarkup(name: string, labelId: string): HTMLElement {
  const field = document.createElement('div');
  field.className = 'field axis-field';
  const label = document.createElement('span');
  label.id = labelId;
  label.textContent = 'Frequency labels';
  const group = document.createElement('div');
  group.className = 'segmented';
  group.setAttribute('role', 'radiogroup');
  group.setAttribute('aria-labelledby', labelId);
  for (const [value, text] of [['hz', 'Hz'], ['notes', 'Notes']]) {
    const seg = document.createElement('label');
    seg.className = 'seg';
    const input = document.createElement('input');
    input.type = 'radio';
    input.name = name;
    input.value = value;
    const span = document.createElement('span');
    span.textContent = text;
    seg.append(input, span);
    group.append(seg);
  }
  field.append(label, group);
  return field;
}
