// The page half of the two spectrum views: the live band snapshot of the
// shared state (computed by the core, memoised on its inputs), frequency
// labels and the colour ramp from warm tan (20 Hz) to cyan (20 kHz).

import { bindSpectrum, BAND_COUNT, HIGH_HZ, LOW_HZ, type BandSnapshot, type SpectrumKernels } from '../../binding/spectrum';
import type { ViewContext } from '../contract';

export { BAND_COUNT, HIGH_HZ, LOW_HZ };
export type { BandSnapshot };

/** A finite x limited to [a, b]; a non-finite x maps to a. */
export function clampRange(x: number, a = 0, b = 1): number {
  return Number.isFinite(x) ? Math.min(b, Math.max(a, x)) : a;
}

/** 20, 100, 452 below 1 kHz; 1k, 1.5k, 10k, 20k from there. */
export function hzLabel(hz: number): string {
  if (!Number.isFinite(hz)) return '–';
  if (hz < 1000) return String(Math.floor(hz + 0.5));
  const k = hz / 1000;
  const t = k < 10 ? (Math.floor(k * 10 + 0.5) / 10).toFixed(1) : String(Math.floor(k + 0.5));
  return `${t.replace(/\.0$/, '')}k`;
}

/** The ramp colour at position u in [0, 1] with the given opacity. */
export function bandColor(position: number, alpha = 1): string {
  const [r, g, b] = bandRgb(position);
  return `rgba(${r},${g},${b},${alpha})`;
}

/** The colour of `bandColor` as a channel triple. */
export function bandRgb(position: number): [number, number, number] {
  const u = clampRange(position);
  return [Math.floor(205 - 111 * u + 0.5), Math.floor(156 + 44 * u + 0.5), Math.floor(102 + 119 * u + 0.5)];
}

/** x position (0..1) of a frequency on the 20 Hz – 20 kHz log axis. */
export const logAxis = (hz: number): number => Math.log(hz / LOW_HZ) / Math.log(HIGH_HZ / LOW_HZ);

/**
 * The current band snapshot of the shared state, rebuilt only when the
 * feature record, the peak list, the audio revision or the record's level
 * or silence changed. A file source that has heard nothing has no record
 * and plots nothing, however old the peak list.
 */
export function liveBandsOf(ctx: ViewContext, k: SpectrumKernels = bindSpectrum(ctx.wasm)): () => BandSnapshot {
  const { S } = ctx;
  let snap = k.logBands(null, []);
  let seen: unknown[] = [];
  return function liveBands(): BandSnapshot {
    const f = S.audioFeatures;
    const inputs = [f, S.peaks, S.audioRevision, f ? f.rmsDb : undefined, f ? f.silent : undefined];
    if (seen.length && inputs.every((v, i) => Object.is(v, seen[i]))) return snap;
    seen = inputs;
    const peaks = S.source !== 'tones' && !f ? [] : S.peaks;
    snap = k.logBands(f, peaks);
    return snap;
  };
}
