// The two-note explorer's readouts as texts, from two entered frequencies.
// The interval mathematics (octave folding, the simplest nearby ratio, cents)
// is the core's, so the guide states exactly what the lab computes.

import type { Ratio } from '../binding/core';

export interface ExplorerMath {
  foldOctave(r: number): number;
  simplestRatio(r: number): Ratio | null;
  cents(r: number): number;
}

export const F_MIN = 40;
export const F_MAX = 9000;
/** A ratio above an octave by more than this is folded down for the comparison. */
const OCTAVE_TOLERANCE = 1e-9;
/** A wave with more cycles than this in the window is too dense to draw. */
const MAX_CYCLES = 48;

/** Drawing geometry of the 660 × 180 wave diagram. */
export const WAVE = { width: 660, height: 180, x0: 12, span: 636, points: 640, amp: 22, baseOne: 49, baseTwo: 127 } as const;

export const validFrequency = (f: number): boolean => Number.isFinite(f) && f >= F_MIN && f <= F_MAX;

/** At most three decimals, trailing zeros dropped: 330 → "330", 261.6256 → "261.626". */
export function short(x: number): string {
  return x.toFixed(3).replace(/\.?0+$/, '');
}

/** Three decimals with "+" or the minus sign U+2212; a value that rounds to zero is unsigned. */
export function signed(x: number): string {
  const t = Math.abs(x).toFixed(3);
  if (Number(t) === 0) return t;
  return (x > 0 ? '+' : '\u2212') + t;
}

export interface WaveReadout {
  label: string;
  /** SVG polyline points, or "" when the wave is too dense to draw. */
  points: string;
}

export type ExplorerReadout =
  | {
      valid: false;
      invalidOne: boolean;
      invalidTwo: boolean;
    }
  | {
      valid: true;
      ratio: string;
      deviation: string;
      cents: string;
      beat: string;
      harmonics: string;
      /** Text of the fold note, or null when nothing is folded. */
      fold: string | null;
      one: WaveReadout;
      two: WaveReadout;
      windowLine: string;
      description: string;
    };

function wave(name: string, f: number, windowS: number, base: number): WaveReadout {
  const cycles = f * windowS;
  const label = `${name} · ${short(f)} Hz`;
  if (!(cycles <= MAX_CYCLES)) return { label: `${label} · too many cycles to plot at this scale`, points: '' };
  const pts: string[] = [];
  for (let i = 0; i <= WAVE.points; i++) {
    const x = WAVE.x0 + (WAVE.span * i) / WAVE.points;
    const y = base - WAVE.amp * Math.sin((2 * Math.PI * cycles * i) / WAVE.points);
    pts.push(`${x.toFixed(2)},${y.toFixed(2)}`);
  }
  return { label, points: pts.join(' ') };
}

export function explain(math: ExplorerMath, one: number, two: number): ExplorerReadout {
  const invalidOne = !validFrequency(one);
  const invalidTwo = !validFrequency(two);
  if (invalidOne || invalidTwo) return { valid: false, invalidOne, invalidTwo };

  const lower = Math.min(one, two);
  const higher = Math.max(one, two);
  const entered = higher / lower;
  const ratio = math.foldOctave(entered);
  const folded = lower * ratio;
  const near = math.simplestRatio(ratio);

  let ratioText = 'No match';
  let deviation = 'No simple ratio within ±20¢';
  let beat = '—';
  let harmonics = 'A ratio is needed for this readout';
  if (near) {
    ratioText = `${near.p} : ${near.q}`;
    deviation = `${signed(near.c)}¢ from the ratio`;
    beat = `${Math.abs(near.q * folded - near.p * lower).toFixed(3)} Hz`;
    harmonics = `|${near.q} × ${short(folded)} − ${near.p} × ${short(lower)}|`;
  }
  const fold = entered > 2 + OCTAVE_TOLERANCE
    ? `The higher frequency is folded down by octaves from ${short(higher)} Hz to ${short(folded)} Hz for the comparison; the waves show the frequencies as entered.`
    : null;

  const windowS = 4 / lower;
  const ms = (windowS * 1000).toFixed(2);
  return {
    valid: true,
    ratio: ratioText,
    deviation,
    cents: `${math.cents(ratio).toFixed(2)}¢`,
    beat,
    harmonics,
    fold,
    one: wave('First', one, windowS, WAVE.baseOne),
    two: wave('Second', two, windowS, WAVE.baseTwo),
    windowLine: `The same ${ms} ms window for both waves. These are mathematical sine waves.`,
    description: `First frequency ${one} hertz, second frequency ${two} hertz, over ${ms} milliseconds.`,
  };
}
