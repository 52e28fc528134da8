// The arguments the wave-model views' facades hand to the module: peak
// lists into module memory as interleaved float64 [f0, a0, f1, a1, ...] in
// a named scratch block (a missing or non-numeric field as NaN, which the
// core drops), and quality tier indices.

import type { WasmCore } from './loader';
import type { Peak } from './core';

const num = (v: unknown) => (typeof v === 'number' ? v : NaN);

/** Writes the list into the scratch block `name`; returns [pointer, count]. */
export function putPeakList(w: WasmCore, name: string, peaks: ArrayLike<Peak>): [number, number] {
  const n = peaks.length;
  const ptr = w.scratch(name, n * 16);
  const f64 = w.f64;
  const b = ptr >> 3;
  for (let i = 0; i < n; i++) {
    const p = peaks[i];
    f64[b + 2 * i] = p ? num(p.f) : NaN;
    f64[b + 2 * i + 1] = p ? num(p.a) : NaN;
  }
  return [ptr, n];
}

/** A quality tier index as the core reads it: anything but an integer is −1, which the core takes as "High". */
export const tierIndex = (tier: number): number => (Number.isInteger(tier) ? tier : -1);
