// Typed facade over Turing growth in core.wasm. The growth seeds from the
// live Chladni plate, which this facade can also set. See
// binding/turing_abi.cpp for the layouts.

import type { WasmCore } from './loader';
import type { Peak } from './core';
import { putPeakList, tierIndex } from './wave_args';

interface TuringAbi {
  plate_set_sound(peaks: number, n: number, version: number): void;
  turing_frame(tier: number, t: number, harmony: number, version: number, fileSource: number): void;
  turing_side(): number;
  turing_pixels(): number;
  turing_u(): number;
  turing_v(): number;
  turing_disc_count(G: number): number;
  turing_params(harmony: number, out: number): void;
  turing_state(out: number): void;
  turing_symmetry_grid(): number;
}

export interface TuringParams { mix: number; F: number; k: number }
export interface TuringState { seeded: boolean; version: number; seedTime: number; rescueTime: number; discs: boolean; alive: number }

const num = (v: unknown, fallback: number) => (typeof v === 'number' ? v : fallback);

export function bindTuring(w: WasmCore) {
  const abi = w.exports as unknown as TuringAbi;
  const PARAMS = w.layout('TuringParams', ['mix', 'F', 'k']);
  const STATE = w.layout('TuringState', ['seeded', 'version', 'seedTime', 'rescueTime', 'discs', 'alive']);

  return {
    /** The sound of the plate the growth seeds from, and its version. */
    setSound(peaks: ArrayLike<Peak>, version: number): void {
      const [ptr, n] = putPeakList(w, 'plate-peaks', peaks);
      abi.plate_set_sound(ptr, n, num(version, NaN));
    },

    /** One frame: reseeding, the tier's steps, colouring and rescue. */
    frame(tier: number, t: number, harmony: number, version: number, fileSource: boolean): void {
      abi.turing_frame(tierIndex(tier), num(t, 0), num(harmony, NaN), num(version, NaN), fileSource ? 1 : 0);
    },

    side: (): number => abi.turing_side(),
    discCount: (G: number): number => abi.turing_disc_count(G | 0),

    /** Feed, kill and the regime mix of a harmony score (not a number: 50). */
    params(harmony: number): TuringParams {
      const out = w.scratch('turing-params', PARAMS.size * 8);
      abi.turing_params(num(harmony, NaN), out);
      const f = w.f64;
      const b = out >> 3;
      return { mix: f[b + PARAMS.at.mix], F: f[b + PARAMS.at.F], k: f[b + PARAMS.at.k] };
    },

    state(): TuringState {
      const out = w.scratch('turing-state', STATE.size * 8);
      abi.turing_state(out);
      const f = w.f64;
      const b = out >> 3;
      const at = STATE.at;
      return {
        seeded: f[b + at.seeded] !== 0, version: f[b + at.version], seedTime: f[b + at.seedTime],
        rescueTime: f[b + at.rescueTime], discs: f[b + at.discs] !== 0, alive: f[b + at.alive],
      };
    },

    /** Copies the G × G image into `into`. */
    /** Where the G × G picture (RGBA words) lives in module memory. */
    pixelsAt: (): number => abi.turing_pixels(),

    copyPixels(into: Uint32Array): void {
      const n = abi.turing_side();
      const at = abi.turing_pixels() >> 2;
      into.set(w.u32.subarray(at, at + Math.min(n * n, into.length)));
    },

    /** A copy of the v field. */
    v(): Float32Array {
      const n = abi.turing_side();
      const at = abi.turing_v() >> 2;
      return w.f32.slice(at, at + n * n);
    },

    /** Copies the 64 × 64 symmetry grid (v resampled; zeros before the first frame) into `into`. */
    copySymmetryGrid(into: Float32Array): void {
      const at = abi.turing_symmetry_grid() >> 2;
      into.set(w.f32.subarray(at, at + 4096));
    },
  };
}

export type Turing = ReturnType<typeof bindTuring>;
