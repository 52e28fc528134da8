// Typed facade over the Resonance Garden in core.wasm: the 2D path's frame
// (field grid, shading, symmetry grid) and the reference functions of the
// model. Every pointer stays inside this file; see binding/garden_abi.cpp
// for the layouts.

import type { WasmCore } from './loader';
import type { Peak } from './core';
import { putPeakList } from './wave_args';

export interface GardenRatio { p: number; q: number; cents: number }
export interface GardenWave { f: number; a: number; k: number; m: number; phi: number; ratio: GardenRatio | null }
export interface GardenModel {
  waves: GardenWave[];
  f0: number;
  power: number;
  rms: number;
  gain: number;
  coherence: number;
  domain: number;
  timeScale: number;
}
export interface GardenSample { re: number; im: number; energy: number; incoherent: number }

interface GardenAbi {
  garden_set_sound(peaks: number, n: number, harmony: number, rms: number): void;
  garden_frame(tier: number, audioTime: number, harmony: number, rms: number, shade: number): number;
  garden_side(): number;
  garden_image_side(): number;
  garden_shade(): void;
  garden_pixels(): number;
  garden_energy(): number;
  garden_mean_energy(): number;
  garden_geometry_scale(): number;
  garden_gain(): number;
  garden_wave_count(): number;
  garden_symmetry_grid(): number;
  nr_ratio(r: number, out: number): number;
  nr_bessel_into(x: number, m: number, out: number): void;
  nr_prepare(peaks: number, n: number, harmony: number, rms: number, maxHz: number): number;
  nr_model(out: number): void;
  nr_field_at(x: number, y: number, audioTime: number, out: number): void;
  nr_field_grid(n: number, audioTime: number, out: number): void;
  garden_radial_table(j: number): number;
  garden_table_revision(): number;
  garden_coherence(): number;
  garden_wave_params(out: number): number;
}

/** What the per-pixel GPU path reads from the 2D path after a frame. */
export interface GardenGpuInputs {
  count: number;
  /** Per wave slot [a, m, φ, k]. */
  waves: Float32Array;
  /** Per wave slot [c, s], the time rotation. */
  phases: Float32Array;
  meanEnergy: number;
  coherence: number;
  gain: number;
  /** The 2D grid step, metres. */
  referenceStep: number;
}

// The inputs a model was prepared from, so the reference evaluation can
// re-prepare it in the module when another model was prepared since.
const INPUTS = Symbol('inputs');
type Prepared = GardenModel & { [INPUTS]?: { peaks: Peak[]; harmony: number; rms: number; maxHz: number } };

const num = (v: unknown, fallback: number) => (typeof v === 'number' ? v : fallback);

export function bindGarden(w: WasmCore) {
  const abi = w.exports as unknown as GardenAbi;
  const RATIO = w.layout('GardenRatio', ['p', 'q', 'cents']);
  const MODEL = w.layout('GardenModel', ['f0', 'power', 'rms', 'gain', 'coherence']);
  const WAVE = w.layout('GardenWave', ['f', 'a', 'k', 'm', 'phi', 'p', 'q', 'cents']);
  const SAMPLE = w.layout('GardenSample', ['re', 'im', 'energy', 'incoherent']);
  const GPU = w.layout('GardenGpuWave', ['a', 'm', 'phi', 'k', 'c', 's']);

  const putPeaks = (peaks: ArrayLike<Peak>): [number, number] => putPeakList(w, 'nr-peaks', peaks);

  let current: Prepared | null = null;

  function prepare(peaks: ArrayLike<Peak>, harmony = 50, rms = NaN, maxHz = Infinity): GardenModel {
    const [ptr, n] = putPeaks(peaks);
    const count = abi.nr_prepare(ptr, n, num(harmony, NaN), num(rms, NaN), num(maxHz, NaN));
    const out = w.scratch('nr-model', (MODEL.size + WAVE.size * count) * 8);
    abi.nr_model(out);
    const f = w.f64;
    const b = out >> 3;
    const v = WAVE.at;
    const waves: GardenWave[] = [];
    for (let j = 0, o = b + MODEL.size; j < count; j++, o += WAVE.size) {
      waves.push({
        f: f[o + v.f], a: f[o + v.a], k: f[o + v.k], m: f[o + v.m], phi: f[o + v.phi],
        ratio: f[o + v.p] > 0 ? { p: f[o + v.p], q: f[o + v.q], cents: f[o + v.cents] } : null,
      });
    }
    const M = MODEL.at;
    const model: Prepared = {
      waves, f0: f[b + M.f0], power: f[b + M.power], rms: f[b + M.rms], gain: f[b + M.gain], coherence: f[b + M.coherence],
      domain: 4, timeScale: 512,
    };
    Object.defineProperty(model, INPUTS, {
      value: { peaks: Array.from(peaks, (p) => ({ f: p.f, a: p.a })), harmony, rms, maxHz },
      enumerable: false,
    });
    current = model;
    return model;
  }

  // The module evaluates the model it prepared last.
  function ensure(model: Prepared): void {
    if (model === current) return;
    const inp = model[INPUTS];
    if (!inp) throw new TypeError('not a model prepared by prepare');
    const keep = model;
    prepare(inp.peaks, inp.harmony, inp.rms, inp.maxHz);
    current = keep;
  }

  return {
    /** The least complex small ratio p:q within 20 cents of r ≥ 1, or null. */
    smallRatio(r: number): GardenRatio | null {
      const out = w.scratch('nr-ratio', RATIO.size * 8);
      if (!abi.nr_ratio(num(r, NaN), out)) return null;
      const f = w.f64;
      const b = out >> 3;
      return { p: f[b + RATIO.at.p], q: f[b + RATIO.at.q], cents: f[b + RATIO.at.cents] };
    },

    /** Writes J₀(x), J_m(x), J_(m+1)(x), J₁(x) into out and returns it. */
    besselInto<T extends { [i: number]: number }>(x: number, m: number, out: T): T {
      const p = w.scratch('nr-bessel', 32);
      abi.nr_bessel_into(x, m | 0, p);
      const f = w.f64;
      for (let i = 0; i < 4; i++) out[i] = f[(p >> 3) + i];
      return out;
    },

    bessel(m: number, x: number): number {
      const p = w.scratch('nr-bessel', 32);
      abi.nr_bessel_into(x, m | 0, p);
      return w.f64[(p >> 3) + 1];
    },

    prepare: prepare,

    /** Reference evaluation at (x, y) metres from the disc centre. */
    fieldAt(model: GardenModel, x: number, y: number, audioTime = 0): GardenSample {
      ensure(model as Prepared);
      const out = w.scratch('nr-sample', SAMPLE.size * 8);
      abi.nr_field_at(x, y, num(audioTime, NaN), out);
      const f = w.f64;
      const b = out >> 3;
      const s = SAMPLE.at;
      return { re: f[b + s.re], im: f[b + s.im], energy: f[b + s.energy], incoherent: f[b + s.incoherent] };
    },

    /** Energies on an n × n grid over [−2, 2]², rows from the top. */
    fieldGrid(model: GardenModel, n: number, audioTime = 0): { n: number; data: Float64Array } {
      ensure(model as Prepared);
      const side = Math.max(0, Math.floor(n) || 0);
      const out = w.scratch('nr-grid', side * side * 8);
      abi.nr_field_grid(side, num(audioTime, NaN), out);
      return { n: side, data: w.f64.slice(out >> 3, (out >> 3) + side * side) };
    },

    // --- the 2D path of the view ---

    /** A new sound; the model is rebuilt on the next frame. rms NaN: no measured level. */
    setSound(peaks: ArrayLike<Peak>, harmony: number, rms: number): void {
      const [ptr, n] = putPeaks(peaks);
      abi.garden_set_sound(ptr, n, num(harmony, NaN), num(rms, NaN));
    },

    /** One frame of the 2D path; true when the energy (and image) was recomputed. */
    frame(tier: number, audioTime: number, harmony: number, rms: number, shade = true): boolean {
      return abi.garden_frame(tier | 0, num(audioTime, NaN), num(harmony, NaN), num(rms, NaN), shade ? 1 : 0) !== 0;
    },

    side: (): number => abi.garden_side(),

    /** Shades the last evaluation on the 2D path, for a frame whose GPU drawing failed. */
    shade: (): void => abi.garden_shade(),

    /** The side of the shaded image: twice the grid side. */
    imageSide: (): number => abi.garden_image_side(),

    /** Where the m × m RGBA image (m = imageSide()) lies in the module's memory, for the ink picture. */
    pixelsAt: (): number => abi.garden_pixels(),

    /** Copies the m × m RGBA image (m = imageSide()) into `into` (one word per pixel). */
    copyPixels(into: Uint32Array): void {
      const n = abi.garden_image_side();
      const at = abi.garden_pixels() >> 2;
      into.set(w.u32.subarray(at, at + Math.min(n * n, into.length)));
    },

    /** Copies the n × n energy grid into `into`. */
    copyEnergy(into: Float32Array): void {
      const n = abi.garden_side();
      const at = abi.garden_energy() >> 2;
      into.set(w.f32.subarray(at, at + Math.min(n * n, into.length)));
    },

    meanEnergy: (): number => abi.garden_mean_energy(),
    geometryScale: (): number => abi.garden_geometry_scale(),
    gain: (): number => abi.garden_gain(),
    waveCount: (): number => abi.garden_wave_count(),

    /** Moves whenever the radial tables may have changed (allocation, rebuild). */
    tableRevision: (): number => abi.garden_table_revision(),

    /** Copies the radial tables of the current waves into `into` (6 rows × 769 × 4, row j at j·769·4). */
    copyRadialTables(into: Float32Array): void {
      const count = Math.min(6, abi.garden_wave_count());
      into.fill(0);
      for (let j = 0; j < count; j++) {
        const at = abi.garden_radial_table(j) >> 2;
        into.set(w.f32.subarray(at, at + 769 * 4), j * 769 * 4);
      }
    },

    /** Fills `into` with the model, rotations and mean energy of the last frame. */
    gpuInputs(into: GardenGpuInputs): GardenGpuInputs {
      const out = w.scratch('nr-gpu', 6 * GPU.size * 8);
      const count = abi.garden_wave_params(out);
      const f = w.f64;
      const g = GPU.at;
      into.waves.fill(0);
      into.phases.fill(0);
      // The shader reads each wave as the vector (a, m, φ, k) and its rotation as (c, s).
      for (let j = 0, o = out >> 3; j < count; j++, o += GPU.size) {
        into.waves[4 * j] = f[o + g.a];
        into.waves[4 * j + 1] = f[o + g.m];
        into.waves[4 * j + 2] = f[o + g.phi];
        into.waves[4 * j + 3] = f[o + g.k];
        into.phases[2 * j] = f[o + g.c];
        into.phases[2 * j + 1] = f[o + g.s];
      }
      into.count = count;
      into.meanEnergy = abi.garden_mean_energy();
      into.coherence = abi.garden_coherence();
      into.gain = abi.garden_gain();
      const n = abi.garden_side();
      into.referenceStep = n > 1 ? 4 / (n - 1) : 0;
      return into;
    },

    /** Copies the 64 × 64 symmetry grid of the last evaluation into `into`. */
    copySymmetryGrid(into: Float32Array): void {
      const at = abi.garden_symmetry_grid() >> 2;
      into.set(w.f32.subarray(at, at + 4096));
    },
  };
}

export type Garden = ReturnType<typeof bindGarden>;
