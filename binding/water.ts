// Typed facade over the water surface in core.wasm. See
// binding/water_abi.cpp for the layouts.

import type { WasmCore } from './loader';
import type { Peak } from './core';
import { putPeakList, tierIndex } from './wave_args';

interface WaterAbi {
  water_sync(peaks: number, n: number, version: number, tier: number): void;
  water_frame(t: number): void;
  water_side(): number;
  water_pixels(): number;
  water_heights(): number;
  water_wave_k(f: number): number;
  water_geometry_scale(): number;
  water_summary(out: number): void;
  water_partials(out: number): number;
  water_symmetry_grid(): number;
}

/** What the caption says about the ripples: crest spacing in metres. */
export interface WaterSummary { active: number; dominantF: number; dominantK: number; crest: number; crawl: boolean }

const num = (v: unknown, fallback: number) => (typeof v === 'number' ? v : fallback);

export function bindWater(w: WasmCore) {
  const abi = w.exports as unknown as WaterAbi;
  const SUMMARY = w.layout('Water', ['active', 'dominantF', 'dominantK', 'crest', 'crawl']);
  const PARTIAL = w.layout('WaterPartial', ['nu', 'weight']);
  let pushedPeaks: unknown = null;
  let pushedVersion = NaN;
  let pushedTier = NaN;

  return {
    /**
     * Brings the ripples up to date with this sound version and tier. The
     * list crosses only when it, the version or the tier changed.
     */
    sync(peaks: readonly Peak[], version: number, tier: number): void {
      if (peaks === pushedPeaks && version === pushedVersion && tier === pushedTier) return;
      const [ptr, n] = putPeakList(w, 'water-peaks', peaks);
      abi.water_sync(ptr, n, num(version, NaN), tierIndex(tier));
      pushedPeaks = peaks;
      pushedVersion = version;
      pushedTier = tier;
    },

    frame: (t: number): void => abi.water_frame(num(t, 0)),
    side: (): number => abi.water_side(),
    waveK: (f: number): number => abi.water_wave_k(num(f, NaN)),
    geometryScale: (): number => abi.water_geometry_scale(),

    /** Where the G × G surface image (0 outside the dish) lives in module memory. */
    pixelsAt: (): number => abi.water_pixels(),

    /** Copies the G × G surface image (0 outside the dish) into `into`. */
    copyPixels(into: Uint32Array): void {
      const n = abi.water_side();
      const at = abi.water_pixels() >> 2;
      into.set(w.u32.subarray(at, at + Math.min(n * n, into.length)));
    },

    heights(): Float32Array {
      const n = abi.water_side();
      const at = abi.water_heights() >> 2;
      return w.f32.slice(at, at + n * n);
    },

    summary(): WaterSummary {
      const out = w.scratch('water-summary', SUMMARY.size * 8);
      abi.water_summary(out);
      const f = w.f64;
      const b = out >> 3;
      const at = SUMMARY.at;
      return {
        active: f[b + at.active], dominantF: f[b + at.dominantF], dominantK: f[b + at.dominantK], crest: f[b + at.crest],
        crawl: f[b + at.crawl] !== 0,
      };
    },

    /** Per drawn partial: its oscillation frequency ν (Hz) and height weight. */
    partials(): { nu: number; weight: number }[] {
      const out = w.scratch('water-partials', 8 * PARTIAL.size * 8);
      const n = abi.water_partials(out);
      const f = w.f64;
      const b = out >> 3;
      const { nu, weight } = PARTIAL.at;
      return Array.from({ length: n }, (_, p) => ({ nu: f[b + PARTIAL.size * p + nu], weight: f[b + PARTIAL.size * p + weight] }));
    },

    copySymmetryGrid(into: Float32Array): void {
      const at = abi.water_symmetry_grid() >> 2;
      into.set(w.f32.subarray(at, at + 4096));
    },
  };
}

export type Water = ReturnType<typeof bindWater>;
