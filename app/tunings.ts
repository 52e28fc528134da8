// The Interval Lab's tuning: "12-TET", "Just", or "From a file…", a scale
// read from a Scala (.scl) file through the core or one of the scales that
// come with the lab. With a scale, the interval menu lists its degrees
// within one period of the root; 12-TET and Just list the fourteen
// intervals. The scale's description is outside input and only ever written
// as text.

import type { AppContext } from './context';
import type { Lab } from './lab';
import type { Owner } from '../base/owner';
import { SHIPPED_SCALES } from './scales';
import type { LabScale } from '../base/state';
import { put, show } from '../base/text';

/** A scale file larger than any published scale is refused before it is read. */
export const SCALE_MAX_BYTES = 256 * 1024;

const $ = (id: string) => (typeof document === 'undefined' ? null : document.getElementById(id));

/** "Degree 5 · 386.3¢ · 5/4" (the ratio only where the scale gave one). */
export function degreeLabel(k: number, cents: number, ratio: readonly [number, number] | null): string {
  return `Degree ${k} · ${cents.toFixed(1)}¢${ratio ? ` · ${ratio[0]}/${ratio[1]}` : ''}`;
}

/** The degree to start a scale on: the one nearest a pure fifth, or the first. */
export function startDegree(scale: LabScale): number {
  let best = 1;
  let gap = Infinity;
  scale.pitches.forEach((p, i) => {
    const d = Math.abs(p.cents - 701.955);
    if (d < gap) {
      gap = d;
      best = i + 1;
    }
  });
  return best;
}

export function createTunings(ctx: AppContext) {
  const { S, store, core: c, tables } = ctx;
  /** The scale last read from a file, kept while a shipped one is tried. */
  let fileScale: LabScale | null = null;
  /** Each pick of a file counts; only the latest one's reading is used. */
  let picks = 0;

  function fillSelect(sel: HTMLSelectElement, options: { value: string; label: string }[], selected: string): void {
    sel.replaceChildren(...options.map((o) => new Option(o.label, o.value)));
    sel.value = selected;
  }

  /** The interval menu: the scale's degrees, or the fourteen intervals. */
  function fillIntervalMenu(): void {
    const sel = $('interval');
    if (!(sel instanceof HTMLSelectElement)) return;
    const scale = S.tuning === 'scale' ? S.scale : null;
    if (!scale) {
      fillSelect(sel, tables.INTERVALS.map((i) => ({ value: i.id, label: i.name })), S.intervalId);
      return;
    }
    const options = [{ value: '0', label: degreeLabel(0, 0, [1, 1]) }];
    scale.pitches.forEach((p, i) => options.push({ value: String(i + 1), label: degreeLabel(i + 1, p.cents, p.ratio) }));
    fillSelect(sel, options, String(S.degree));
  }

  /** The list of scales: the file's first when one was read, then the shipped ones. */
  function fillScaleList(): void {
    const sel = $('scaleList');
    if (!(sel instanceof HTMLSelectElement)) return;
    const options: { value: string; label: string }[] = [];
    if (fileScale) options.push({ value: 'file', label: `From your file: ${fileScale.name}` });
    SHIPPED_SCALES.forEach((s, i) => options.push({ value: String(i), label: s.name }));
    const current = S.scale;
    const selected = !current ? '' : current === fileScale ? 'file' : String(SHIPPED_SCALES.findIndex((s) => s.name === current.name));
    fillSelect(sel, options, selected);
  }

  /** The scale panel: shown under "From a file…", with the scale's description. */
  function syncPanel(): void {
    const on = S.tuning === 'scale';
    show($('scaleCtl'), on);
    const scale = S.scale;
    if (!on || !scale) return;
    const period = scale.pitches[scale.pitches.length - 1];
    const repeat = period.ratio ? `${period.ratio[0]}/${period.ratio[1]} (${period.cents.toFixed(1)}¢)` : `${period.cents.toFixed(1)}¢`;
    const notes = `${scale.pitches.length} note${scale.pitches.length === 1 ? '' : 's'}, repeating at ${repeat}`;
    const head = scale.description.trim() || scale.name;
    put($('scaleDesc'), `${head} · ${notes}`);
    fillScaleList();
  }

  /** Makes `scale` the lab's tuning, starting on the degree nearest a fifth. */
  function useScale(scale: LabScale): void {
    store.update('settings', (s) => {
      s.scale = scale;
      s.tuning = 'scale';
      s.degree = startDegree(scale);
    });
    const radio = $('tu-scale');
    if (radio instanceof HTMLInputElement) radio.checked = true;
    fillIntervalMenu();
    syncPanel();
    store.flush();
  }

  /** Reads a shipped scale by its place in the list. */
  function useShipped(index: number): void {
    const shipped = SHIPPED_SCALES[index];
    if (!shipped) return;
    const read = c.readScala(new TextEncoder().encode(shipped.text));
    if ('error' in read) {
      put($('scaleMsg'), `Could not read ${shipped.name}: ${read.error}`);
      return;
    }
    put($('scaleMsg'), '');
    useScale({ ...read.scale, name: shipped.name, fromFile: false });
  }

  /** Reads a picked file; a refusal is said beside the control and the tuning stays as it was. */
  async function readFile(file: File): Promise<void> {
    const pick = ++picks;
    const msg = $('scaleMsg');
    const name = file.name || 'the file';
    if (file.size > SCALE_MAX_BYTES) {
      put(msg, `Could not read ${name}: the file is ${(file.size / 1e6).toFixed(1)} MB; a scale file may be at most 256 KB.`);
      return;
    }
    let bytes: ArrayBuffer;
    try {
      bytes = await file.arrayBuffer();
    } catch {
      if (pick === picks) put(msg, `Could not read ${name}: the file could not be opened.`);
      return;
    }
    if (pick !== picks) return;
    const read = c.readScala(bytes);
    if ('error' in read) {
      put(msg, `Could not read ${name}: ${read.error}`);
      return;
    }
    put(msg, '');
    fileScale = { ...read.scale, name, fromFile: true };
    useScale(fileScale);
  }

  /** A tuning radio was chosen. "From a file…" with no scale yet starts on the first shipped scale. */
  function chooseTuning(value: string): void {
    if (value === 'scale') {
      if (!S.scale) {
        useShipped(0);
        if (S.scale) return;
      }
      store.update('settings', (s) => { s.tuning = 'scale'; });
    } else {
      store.update('settings', (s) => { s.tuning = value === 'just' ? 'just' : 'tet'; });
    }
    fillIntervalMenu();
    syncPanel();
    store.flush();
  }

  /** The interval menu's choice: a degree under a scale, else an interval id. */
  function chooseInterval(value: string): void {
    if (S.tuning === 'scale' && S.scale) {
      const k = Number(value);
      if (!Number.isInteger(k) || k < 0 || k > S.scale.pitches.length) return;
      store.update('settings', (s) => { s.degree = k; });
    } else {
      store.update('settings', (s) => { s.intervalId = value; });
    }
    store.flush();
  }

  function connect(owner: Owner, safe: <E extends Event>(fn: (e: E) => void) => (e: E) => void): void {
    const list = $('scaleList');
    if (list instanceof HTMLSelectElement) {
      owner.listen(list, 'change', safe(() => {
        if (list.value === 'file' && fileScale) {
          put($('scaleMsg'), '');
          useScale(fileScale);
        } else {
          useShipped(Number(list.value));
        }
      }));
    }
    const input = $('scaleFile');
    const open = $('scaleOpen');
    if (open && input instanceof HTMLInputElement) {
      owner.listen(open, 'click', safe(() => input.click()));
      owner.listen(input, 'change', safe(() => {
        const file = input.files && input.files[0];
        // The same file picked again after editing it is read again.
        input.value = '';
        if (file) void readFile(file).catch((err) => ctx.log.warn(err));
      }));
    }
    syncPanel();
  }

  return { fillIntervalMenu, chooseTuning, chooseInterval, readFile, useShipped, connect };
}

export type Tunings = ReturnType<typeof createTunings>;
