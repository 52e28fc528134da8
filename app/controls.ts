// The Interval Lab's menus and radio groups, the view menu and the overlay
// chips: filling them, making them agree with `S`, and connecting them.

import type { AppContext } from './context';
import type { Lab } from './lab';
import type { Selection } from './selection';
import type { Tunings } from './tunings';
import type { Owner } from '../base/owner';
import type { Settings } from '../base/state';
import { fillModeMenu } from './catalogue';
import { axisChoiceMarkup, bindAxisChoice } from '../base/axis_labels';

const $ = (id: string) => document.getElementById(id);

function fillSelect(sel: HTMLSelectElement | null, options: { value: string; label: string }[], selected: string): void {
  if (!sel) return;
  sel.replaceChildren(...options.map((o) => new Option(o.label, o.value)));
  sel.value = selected;
}

/** The view menu, the "Lower note" menu (MIDI 48 to 72) and the "Interval" menu, selecting the values of `S`. */
export function fillMenus(ctx: AppContext): void {
  const { S, core: c, tables } = ctx;
  const mode = $('visualizationMode');
  if (mode instanceof HTMLSelectElement) fillModeMenu(mode, S.mode);
  const notes: { value: string; label: string }[] = [];
  for (let m = 48; m <= 72; m++) notes.push({ value: String(m), label: c.noteName(m) });
  fillSelect($('root') as HTMLSelectElement | null, notes, String(S.rootMidi));
  fillSelect($('interval') as HTMLSelectElement | null, tables.INTERVALS.map((i) => ({ value: i.id, label: i.name })), S.intervalId);
}

/** Every radio of the four groups to the value in `S`, undoing form state a reload restored. */
export function syncRadios(ctx: AppContext): void {
  const { S } = ctx;
  const want: Record<string, string> = { src: S.source, tuning: S.tuning, a4: String(S.a4), timbre: S.timbre };
  for (const [name, value] of Object.entries(want)) {
    for (const r of Array.from(document.querySelectorAll<HTMLInputElement>(`input[type="radio"][name="${name}"]`))) {
      r.checked = r.value === value;
    }
  }
}

/** Connects the window's controls to the application; `owner` keeps the listeners. */
export function connectControls(ctx: AppContext, owner: Owner, lab: Lab, selection: Selection, tunings: Tunings): void {
  const { store } = ctx;
  const transport = () => ctx.hooks.use.transport;
  // A handler's fault is logged; the page keeps working.
  const safe = <E extends Event>(fn: (e: E) => void) => (e: E) => { ctx.log.guard(fn, e); };
  // A setting is told at once, so the tones retune inside the user's gesture.
  const setting = (write: (part: Settings) => void) => {
    store.update('settings', write);
    store.flush();
  };

  const mode = $('visualizationMode') as HTMLSelectElement | null;
  if (mode) owner.listen(mode, 'change', safe(() => selection.selectMode(mode.value)));

  const chips = $('overlays');
  if (chips) {
    owner.listen(chips, 'click', safe((e: Event) => {
      const chip = e.target instanceof Element ? e.target.closest('[data-overlay]') : null;
      if (chip && chips.contains(chip)) selection.selectOverlay(chip);
    }));
  }

  const root = $('root') as HTMLSelectElement | null;
  if (root) {
    owner.listen(root, 'change', safe(() => {
      const v = Number(root.value);
      setting((s) => { if (Number.isInteger(v)) s.rootMidi = v; });
    }));
  }
  const interval = $('interval') as HTMLSelectElement | null;
  if (interval) owner.listen(interval, 'change', safe(() => tunings.chooseInterval(interval.value)));
  tunings.connect(owner, safe);

  owner.listen(document, 'change', safe((e: Event) => {
    const r = e.target;
    if (!(r instanceof HTMLInputElement) || r.type !== 'radio' || !r.checked) return;
    switch (r.name) {
      case 'src':
        lab.setSource(r.value);
        break;
      case 'tuning':
        tunings.chooseTuning(r.value);
        break;
      case 'timbre':
        setting((s) => { s.timbre = r.value; });
        break;
      case 'a4': {
        const v = Number(r.value);
        setting((s) => { if (Number.isFinite(v) && v > 0) s.a4 = v; });
        break;
      }
      default:
        break;
    }
  }));

  // A page-lifetime setting: a reload starts with the guard on again.
  const flashing = $('limitFlashing');
  if (flashing instanceof HTMLInputElement) {
    flashing.checked = ctx.S.limitFlashing;
    owner.listen(flashing, 'change', safe(() => {
      store.update('flashing', (s) => { s.limitFlashing = flashing.checked; });
    }));
  }

  // Spectrum Bloom's and Spectral Terrain's labels; the track's spectrogram offers the same setting.
  const stageAxis = $('stageAxis');
  if (stageAxis) {
    stageAxis.replaceChildren(axisChoiceMarkup('stageAxisLabels', 'stageAxisLabel'));
    bindAxisChoice(ctx, owner, stageAxis, 'hz');
  }

  const click = (id: string, fn: () => void) => {
    const b = $(id);
    if (b) owner.listen(b, 'click', safe(fn));
  };
  click('play', () => lab.togglePlay());
  click('fplay', () => {
    if (transport().fileSounding()) transport().stopFile();
    else transport().startFile();
  });
  click('transportRestart', () => {
    if (transport().fileLoaded()) transport().seek(0);
  });
}
