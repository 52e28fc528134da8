// The arguments the wave-model views' facades hand to the module: peak
// lists into module memory as a row of Peak records in a named scratch block (a missing or non-numeric field as NaN, which the
// core drops), and quality tier indices.

import type { WasmCore } from './loader';
import type { Peak } from './core';

const num = (v: unknown) => (typeof v === 'number' ? v : NaN);

/** Writes the list into the scratch block `name`; returns [pointer, count]. */
export function putPeakList(w: WasmCore, name: string, peaks: ArrayLike<Peak>): [number, number] {
  const PEAK = w.layout('Peak', ['f', 'a']);
  const n = peaks.length;
  const ptr = w.scratch(name, n * PEAK.size * 8);
  const f64 = w.f64;
  for (let i = 0, o = ptr >> 3; i < n; i++, o += PEAK.size) {
    const p = peaks[i];
    f64[o + PEAK.at.f] = p ? num(p.f) : NaN;
    f64[o + PEAK.at.a] = p ? num(p.a) : NaN;
  }
  return [ptr, n];
}

/** A quality tier index as the core reads it: anything but an integer is −1, which the core takes as "High". */
export const tierIndex = (tier: number): number => (Number.isInteger(tier) ? tier : -1);
