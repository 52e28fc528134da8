// The two-note explorer on the page: presets, the two fields, the wave
// diagram and the three metrics. Nothing here plays sound.

import { put } from '../base/text';
import { explain, validFrequency, type ExplorerMath } from './explorer-model';

/** How each preset places the second frequency from the first. */
const PRESETS: Record<string, (f: number) => number> = {
  'unison': (f) => f,
  'just-fifth': (f) => f * 1.5,
  'tempered-fifth': (f) => f * 2 ** (7 / 12),
  'close-pair': (f) => f + 2,
  'octave': (f) => f * 2,
};

const byId = <T extends HTMLElement | SVGElement>(root: Document, id: string) => root.getElementById(id) as T;

export function attachExplorer(root: Document, math: ExplorerMath): () => void {
  const one = byId<HTMLInputElement>(root, 'frequencyOne');
  const two = byId<HTMLInputElement>(root, 'frequencyTwo');
  const error = byId<HTMLElement>(root, 'frequencyError');
  const presets = [...root.querySelectorAll<HTMLButtonElement>('.presets [data-preset]')];
  const foldNote = byId<HTMLElement>(root, 'foldNote');
  const waveOne = byId<SVGPolylineElement>(root, 'waveOne');
  const waveTwo = byId<SVGPolylineElement>(root, 'waveTwo');
  const labelOne = byId<SVGTextElement>(root, 'labelOne');
  const labelTwo = byId<SVGTextElement>(root, 'labelTwo');

  const recompute = () => {
    const r = explain(math, one.valueAsNumber, two.valueAsNumber);
    const invalidOne = !r.valid && r.invalidOne;
    const invalidTwo = !r.valid && r.invalidTwo;
    one.setAttribute('aria-invalid', String(invalidOne));
    two.setAttribute('aria-invalid', String(invalidTwo));
    error.hidden = r.valid;
    if (!r.valid) {
      for (const id of ['exampleRatio', 'exampleCents', 'exampleBeat']) put(byId(root, id), '—');
      put(byId(root, 'exampleDeviation'), 'Enter valid frequencies');
      put(byId(root, 'exampleHarmonics'), 'No calculation');
      waveOne.setAttribute('points', '');
      waveTwo.setAttribute('points', '');
      put(labelOne, '');
      put(labelTwo, '');
      put(byId(root, 'waveDescription'), 'Enter two valid frequencies to draw the waves.');
      put(byId(root, 'waveWindow'), 'Waiting for valid frequencies.');
      foldNote.hidden = true;
      return;
    }
    put(byId(root, 'exampleRatio'), r.ratio);
    put(byId(root, 'exampleDeviation'), r.deviation);
    put(byId(root, 'exampleCents'), r.cents);
    put(byId(root, 'exampleBeat'), r.beat);
    put(byId(root, 'exampleHarmonics'), r.harmonics);
    waveOne.setAttribute('points', r.one.points);
    waveTwo.setAttribute('points', r.two.points);
    put(labelOne, r.one.label);
    put(labelTwo, r.two.label);
    put(byId(root, 'waveDescription'), r.description);
    put(byId(root, 'waveWindow'), r.windowLine);
    foldNote.hidden = r.fold === null;
    put(foldNote, r.fold ?? '');
  };

  const press = (pressed: HTMLButtonElement | null) => {
    for (const b of presets) b.setAttribute('aria-pressed', String(b === pressed));
  };

  for (const button of presets) {
    button.addEventListener('click', () => {
      const f = one.valueAsNumber;
      if (!validFrequency(f)) {
        recompute();
        one.focus();
        return;
      }
      const place = PRESETS[button.dataset.preset ?? ''];
      if (!place) return;
      // Rounded to the micro-hertz, so the field shows a readable number.
      two.value = String(Math.round(place(f) * 1e6) / 1e6);
      press(button);
      recompute();
    });
  }
  for (const field of [one, two]) {
    field.addEventListener('input', () => {
      press(null);
      recompute();
    });
  }
  recompute();
  return recompute;
}
