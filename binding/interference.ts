// Typed facade over the partial model shared by Wave Interference and
// Fourier Orbits, the interference field's 2D fallback and the orbit trail
// in core.wasm; see binding/interference_abi.cpp for the layouts.

import type { WasmCore } from './loader';
import type { Peak } from './core';
import { putPeakList } from './wave_args';

interface InterferenceAbi {
  wv_model_new(): number;
  wv_model_free(m: number): void;
  wv_model_prepare(m: number, kind: number, peaks: number, n: number, maxHz: number, rms: number, silent: number): number;
  wv_model_read(m: number, out: number): void;
  wv_grid_side(tier: number): number;
  wv_cutoff(n: number): number;
  wi_field_new(): number;
  wi_field_free(f: number): void;
  wi_field_set_model(f: number, m: number): void;
  wi_field_paint(f: number, n: number, audioTime: number): number;
  wi_field_side(f: number): number;
  wi_field_pixels(f: number): number;
  wi_gpu_waves(m: number, audioTime: number, out: number): void;
  wi_gpu_pixel(m: number, audioTime: number, px: number, py: number, W: number, H: number): number;
  fo_point_at(m: number, audioTime: number, out: number): void;
  fo_trace(m: number, audioTime: number, duration: number, samples: number, out: number): void;
  fo_samples(tier: number): number;
}

export interface PartialWave { f: number; a: number; k: number; dx: number; dy: number; phase: number }
export interface PartialModel {
  waves: PartialWave[];
  power: number;
  sum: number;
  rms: number;
  gain: number;
  timeScale: number;
}
export interface ModelOptions { maxHz?: number; rms?: number | null; silent?: boolean }

/** A model as the page holds it, tied to its copy in module memory. */
const HANDLE = Symbol('handle');
type Held = PartialModel & { [HANDLE]: number };

export const MAX_PARTIALS = 6;
export const TIME_SCALE = 512;

const num = (v: unknown): number => (typeof v === 'number' ? v : NaN);

export function bindInterference(w: WasmCore) {
  const abi = w.exports as unknown as InterferenceAbi;
  const MODEL = w.layout('WaveModel', ['power', 'sum', 'rms', 'gain']);
  const WAVE = w.layout('Wave', ['f', 'a', 'k', 'dx', 'dy', 'phase']);
  const POINT = w.layout('Point', ['x', 'y']);
  const KIND = w.codes('ModelKind', { interference: 'interference', orbit: 'orbit' });

  function prepare(kind: 'interference' | 'orbit', peaks: ArrayLike<Peak>, options: ModelOptions = {}, into?: PartialModel): PartialModel {
    const held = into as Held | undefined;
    const m = held && held[HANDLE] ? held[HANDLE] : abi.wv_model_new();
    const [pp, n] = putPeakList(w, 'wv-peaks', peaks);
    const rms = options.rms === null || options.rms === undefined ? NaN : num(options.rms);
    const count = abi.wv_model_prepare(m, KIND.code(kind, 'interference'), pp, n, options.maxHz === undefined ? Infinity : num(options.maxHz), rms, options.silent ? 1 : 0);
    const out = w.scratch('wv-read', (MODEL.size + WAVE.size * count) * 8);
    abi.wv_model_read(m, out);
    const f = w.f64;
    const b = out >> 3;
    const v = WAVE.at;
    const waves: PartialWave[] = [];
    for (let j = 0, o = b + MODEL.size; j < count; j++, o += WAVE.size) {
      waves.push({ f: f[o + v.f], a: f[o + v.a], k: f[o + v.k], dx: f[o + v.dx], dy: f[o + v.dy], phase: f[o + v.phase] });
    }
    const model = (held ?? {}) as Held;
    const M = MODEL.at;
    Object.assign(model, { waves, power: f[b + M.power], sum: f[b + M.sum], rms: f[b + M.rms], gain: f[b + M.gain], timeScale: TIME_SCALE });
    if (!model[HANDLE]) Object.defineProperty(model, HANDLE, { value: m, enumerable: false });
    return model;
  }

  const handle = (model: PartialModel): number => {
    const h = (model as Held)[HANDLE];
    if (!h) throw new TypeError('not a model prepared by prepareInterference or prepareOrbit');
    return h;
  };

  return {
    /** Interference model; `into` reuses a model's storage (the live cache does). */
    prepareInterference: (peaks: ArrayLike<Peak>, options: ModelOptions = {}, into?: PartialModel): PartialModel => prepare('interference', peaks, options, into),
    /** Orbit model: the same selection, no cut-off, no taper. */
    prepareOrbit: (peaks: ArrayLike<Peak>, options: ModelOptions = {}, into?: PartialModel): PartialModel =>
      prepare('orbit', peaks, { rms: options.rms, silent: options.silent }, into),
    gridSide: (tier: number): number => abi.wv_grid_side(tier | 0),
    cutoff: (n: number): number => abi.wv_cutoff(n | 0),

    /** The chain's end at audio time t. */
    orbitPointAt(model: PartialModel, audioTime: number, out?: { x: number; y: number }): { x: number; y: number } {
      const p = w.scratch('fo-point', POINT.size * 8);
      abi.fo_point_at(handle(model), num(audioTime), p);
      const o = out ?? { x: 0, y: 0 };
      o.x = w.f64[(p >> 3) + POINT.at.x];
      o.y = w.f64[(p >> 3) + POINT.at.y];
      return o;
    },

    /** `samples` ends over the last `duration` seconds, interleaved x, y; reuses `out` when it fits exactly. */
    orbitTrace(model: PartialModel, audioTime: number, duration = 4, samples = 640, out?: Float32Array): Float32Array {
      const s = Math.max(2, Math.floor(num(samples)) || 2);
      const dst = out && out.length === 2 * s ? out : new Float32Array(2 * s);
      const p = w.scratch('fo-trace', 2 * s * 4);
      abi.fo_trace(handle(model), num(audioTime), num(duration), s, p);
      dst.set(w.f32.subarray(p >> 2, (p >> 2) + 2 * s));
      return dst;
    },
    orbitSamples: (tier: number): number => abi.fo_samples(tier | 0),

    /** Per slot (six) weight, k·dx, k·dy and the phase at time t, into `out` (24 values). */
    gpuWaves(model: PartialModel, audioTime: number, out: Float32Array): Float32Array {
      const p = w.scratch('wi-gpu', 24 * 4);
      abi.wi_gpu_waves(handle(model), num(audioTime), p);
      out.set(w.f32.subarray(p >> 2, (p >> 2) + 24));
      return out;
    },
    /** The GPU path's colour at a pixel centre, computed on the processor (a reference). */
    gpuPixel: (model: PartialModel, audioTime: number, px: number, py: number, W: number, H: number): number =>
      abi.wi_gpu_pixel(handle(model), num(audioTime), px, py, W, H) >>> 0,

    /** The 2D fallback's field painter. */
    field() {
      const f = abi.wi_field_new();
      return {
        setModel: (model: PartialModel): void => abi.wi_field_set_model(f, handle(model)),
        /** Paints the n × n picture; true when anything changed. */
        paint: (n: number, audioTime: number): boolean => abi.wi_field_paint(f, n | 0, num(audioTime)) === 1,
        side: (): number => abi.wi_field_side(f),
        /** Where the n × n picture (RGBA words) lives in module memory. */
        pixelsAt: (): number => abi.wi_field_pixels(f),
        copyPixels(into: Uint32Array): void {
          const n = abi.wi_field_side(f);
          const at = abi.wi_field_pixels(f) >> 2;
          into.set(w.u32.subarray(at, at + Math.min(n * n, into.length)));
        },
        free: (): void => abi.wi_field_free(f),
      };
    },
  };
}

export type InterferenceKernels = ReturnType<typeof bindInterference>;
export type FieldHandle = ReturnType<InterferenceKernels['field']>;
