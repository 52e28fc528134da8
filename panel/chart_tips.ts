// What the charts say about a moment: the timeline tooltip, the spectrogram
// tooltip and the slider's spoken value. The words of each second come from
// the core (the result's words record); these only choose and join them.

import { roundHalfUp } from '../base/text';
import { AX, fAt, secondAt, yH } from './chart_geometry';
import { wordsOf, type WordedResult } from './chart_scene';
import type { TrackText } from './contract';
import type { Pitch } from './spectrogram';

/** Keyboard announcements come at most this often (ms). */
export const ANNOUNCE_MS = 700;

/** A tooltip: its lead value (set in the monospace face), the rest, and the point it stands above. */
export interface Tip {
  lead: string;
  rest: string;
  /** y of the anchor in the chart; x is the time's. */
  y: number;
}

/** The whole tooltip as one line, as a screen reader hears it. */
export const tipLine = (tip: Tip): string => tip.lead + tip.rest;

export function tipTimeline(r: WordedResult, text: TrackText, t: number): Tip {
  const k = secondAt(t, r.T);
  const w = wordsOf(r).seconds[k];
  const h = r.sec.harmony[k];
  const ok = Number.isFinite(h);
  const clipped = r.sec.clip[k] > 0;
  const parts: string[] = [];
  if (ok) parts.push(w?.band ?? '');
  parts.push(text.mmss(t));
  if (ok && w?.iv) parts.push(w.iv);
  if (ok && h < 55 && w?.pair) parts.push(`roughest ${w.pair} (${w.share})`);
  if (clipped) parts.push(`✕ ${w?.clipped ?? r.sec.clip[k]} clipped samples`);
  return {
    lead: ok ? (w?.harmony ?? String(roundHalfUp(h))) : 'Silent',
    rest: (ok ? ' harmony · ' : ' · ') + parts.join(' · '),
    y: ok ? yH(h) - 4 : 40,
  };
}

/** A level in whole dB with a true minus sign. */
const dbText = (v: number): string => {
  const n = roundHalfUp(v);
  return n < 0 ? `\u2212${-n}` : String(n);
};

/**
 * The spectrogram's byte at time t and at `down` (0..1) of the way down its
 * whole frequency axis (0 = fmax); −1 when the scan has no cells.
 */
export function cellAt(r: WordedResult, t: number, down: number): number {
  const { rows, cols, span, u8 } = r.spec;
  if (!(rows > 0 && cols > 0)) return -1;
  const row = Math.max(0, Math.min(rows - 1, Math.floor(down * rows)));
  const col = Math.max(0, Math.min(cols - 1, Math.floor((t / span) * cols)));
  return u8[row * cols + col] ?? -1;
}

/** How far down the whole frequency axis frequency f lies (0 = fmax, 1 = fmin). */
export const downOf = (r: WordedResult, f: number): number =>
  Math.log(r.spec.fmax / f) / Math.log(r.spec.fmax / r.spec.fmin);

/**
 * The spectrogram tooltip at time t and height y of a chart H high; null off
 * the plot. The plot shows f0..f1 of the axis (all of it unless zoomed).
 */
export function tipSpec(r: WordedResult, text: TrackText, pitch: Pitch, names: readonly string[], t: number,
  y: number, H: number, f0 = r.spec.fmin, f1 = r.spec.fmax): Tip | null {
  const bot = H - AX;
  if (!(y >= 0 && y <= bot)) return null;
  const { fmin, fmax } = r.spec;
  const whole = f0 === fmin && f1 === fmax;
  const f = fAt(y, f0, f1, bot);
  const m = 69 + 12 * Math.log2(f / r.a4);
  const mr = roundHalfUp(m);
  const cents = roundHalfUp(100 * (m - mr));
  const v = Math.max(0, cellAt(r, t, whole ? y / bot : downOf(r, f)));
  const parts = [
    `${f.toFixed(1)} Hz`,
    text.mmss(t),
    v === 0 ? 'below \u2212120 dB' : `${dbText((v * 120) / 255 - 120)} dB`,
  ];
  const k = secondAt(t, r.T);
  const notes = secondPitches(r, k).map((p) => names[p.pc] ?? '');
  if (notes.length) parts.push(`notes ${notes.join(', ')}`);
  return {
    lead: `${pitch.noteName(mr)} ${cents < 0 ? '\u2212' : '+'}${Math.abs(cents)}¢`,
    rest: ' · ' + parts.join(' · '),
    y: Math.max(14, y - 6),
  };
}

/**
 * The pitch classes of second k, up to the first −1, lowest frequency first;
 * an entry without a frequency keeps its place (the sort is stable and it
 * compares equal to every other).
 */
export function secondPitches(r: WordedResult, k: number): { pc: number; f: number }[] {
  const out: { pc: number; f: number }[] = [];
  for (let j = 0; j < 4; j++) {
    const pc = r.sec.pc[4 * k + j];
    if (pc === undefined || pc < 0) break;
    out.push({ pc, f: r.sec.pf[4 * k + j] });
  }
  return out.sort((a, b) => (a.f > 0 && b.f > 0 ? a.f - b.f : 0));
}

/** The slider's spoken value at t: "1:23 of 3:00, harmony 72, harmonious, no clipping". */
export function sliderText(r: WordedResult, text: TrackText, t: number): string {
  const k = secondAt(t, r.T);
  const w = wordsOf(r).seconds[k];
  const h = r.sec.harmony[k];
  const tone = Number.isFinite(h) ? `harmony ${w?.harmony ?? roundHalfUp(h)}, ${(w?.band ?? '').toLowerCase()}` : 'silent';
  const clip = r.sec.clip[k] > 0 ? `${w?.clipped ?? r.sec.clip[k]} clipped samples` : 'no clipping';
  return `${text.mmss(t)} of ${text.mmss(r.duration, 'round')}, ${tone}, ${clip}`;
}
