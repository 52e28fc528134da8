// The Interval Lab's menus and radio groups, the mode menu and the overlay
// chips: filling them, making them agree with `S`, and connecting them.

import { S, INTERVALS } from './state';
import { core } from './wasm';
import { analyse, setSource, togglePlay } from './lab';
import { call, warn } from './log';
import { selectMode, selectOverlay } from './readouts';

const $ = (id: string) => document.getElementById(id);

function fillSelect(sel: HTMLSelectElement | null, options: { value: string; label: string }[], selected: string): void {
  if (!sel) return;
  sel.replaceChildren(...options.map((o) => {
    const opt = document.createElement('option');
    opt.value = o.value;
    opt.textContent = o.label;
    return opt;
  }));
  sel.value = selected;
}

/** The "Lower note" menu (MIDI 48 to 72) and the "Interval" menu, selecting the values of `S`. */
export function fillMenus(): void {
  const c = core();
  const notes: { value: string; label: string }[] = [];
  for (let m = 48; m <= 72; m++) notes.push({ value: String(m), label: c.noteName(m) });
  fillSelect($('root') as HTMLSelectElement | null, notes, String(S.rootMidi));
  fillSelect($('interval') as HTMLSelectElement | null, INTERVALS.map((i) => ({ value: i.id, label: i.name })), S.intervalId);
}

/** Every radio of the four groups to the value in `S`, undoing form state a reload restored. */
export function syncRadios(): void {
  const want: Record<string, string> = { src: S.source, tuning: S.tuning, a4: String(S.a4), timbre: S.timbre };
  for (const [name, value] of Object.entries(want)) {
    for (const r of Array.from(document.querySelectorAll<HTMLInputElement>(`input[type="radio"][name="${name}"]`))) {
      r.checked = r.value === value;
    }
  }
}

function onRadio(e: Event): void {
  const r = e.target;
  if (!(r instanceof HTMLInputElement) || r.type !== 'radio' || !r.checked) return;
  switch (r.name) {
    case 'src':
      setSource(r.value);
      break;
    case 'tuning':
      S.tuning = r.value;
      analyse();
      break;
    case 'timbre':
      S.timbre = r.value;
      analyse();
      break;
    case 'a4': {
      const v = Number(r.value);
      if (Number.isFinite(v) && v > 0) S.a4 = v;
      analyse();
      break;
    }
    default:
      break;
  }
}

// A handler's fault is logged; the page keeps working.
const safe = <E extends Event>(fn: (e: E) => void) => (e: E) => {
  try {
    fn(e);
  } catch (err) {
    warn(err);
  }
};

/** Connects the window's controls to the application. */
export function connectControls(): void {
  const mode = $('visualizationMode') as HTMLSelectElement | null;
  mode?.addEventListener('change', safe(() => selectMode(mode.value)));

  const chips = $('overlays');
  chips?.addEventListener('click', safe((e: Event) => {
    const chip = e.target instanceof Element ? e.target.closest('[data-overlay]') : null;
    if (chip && chips.contains(chip)) selectOverlay(chip);
  }));

  const root = $('root') as HTMLSelectElement | null;
  root?.addEventListener('change', safe(() => {
    const v = Number(root.value);
    if (Number.isInteger(v)) S.rootMidi = v;
    analyse();
  }));
  const interval = $('interval') as HTMLSelectElement | null;
  interval?.addEventListener('change', safe(() => {
    S.intervalId = interval.value;
    analyse();
  }));

  document.addEventListener('change', safe(onRadio));

  $('play')?.addEventListener('click', safe(() => togglePlay()));
  // The file transport's own operations; absent until the transport is built.
  $('fplay')?.addEventListener('click', safe(() => {
    if (call('fileSounding') === true) call('stopFile');
    else call('startFile');
  }));
  $('transportRestart')?.addEventListener('click', safe(() => {
    if (call('fileLoaded') === true) call('seek', 0);
  }));
  $('file')?.addEventListener('change', safe(() => call('loadFile')));
}
