// Typed facades over the mathematical views' kernels in core.wasm: the
// raster helpers, the Harmonograph, the Sunflower and the Rose mandala.
// Every pointer stays inside this file; the state records
// (binding/records.hpp) are read by field name. Point buffers handed out are
// views into module memory, valid until the next call into the module.

import type { WasmCore } from './loader';

interface MathAbi {
  m_fold(f1: number, f2: number): number;
  m_step_dt(dt: number, reduced: number): number;
  m_beat_rate(beatHz: number): number;
  m_splat(grid: number, x: number, y: number, w: number): void;
  m_raster_line(grid: number, pts: number, n: number, s: number, o: number): void;
  m_finish(grid: number): void;
  hg_new(): number;
  hg_free(h: number): void;
  hg_build(h: number, p: number, q: number, folded: number): void;
  hg_step(h: number, b: number, dt: number, reduced: number): void;
  hg_points(h: number, phase: number, W: number, H: number, out: number): void;
  hg_symmetry_grid(h: number): number;
  hg_state(h: number, out: number): void;
  ph_new(): number;
  ph_free(p: number): void;
  ph_layout(p: number, version: number, tier: number, W: number, folded: number, file: number): void;
  ph_advance(p: number, h: number, reduced: number): void;
  ph_xs(p: number): number;
  ph_ys(p: number): number;
  ph_radii(p: number): number;
  ph_symmetry_grid(p: number): number;
  ph_state(p: number, out: number): void;
  ph_convergents(x: number, maxDen: number, out: number): number;
  ro_new(): number;
  ro_free(r: number): void;
  ro_build(r: number, p: number, q: number, folded: number): number;
  ro_step(r: number, pc: number, b: number, dt: number, reduced: number): void;
  ro_points(r: number): number;
  ro_symmetry_grid(r: number): number;
  ro_state(r: number, out: number): void;
}

export const GRID_SIDE = 64;
export const HARMONOGRAPH_SAMPLES = 2400;

export interface HarmonographState {
  builds: number; repeat: number; restPhase: number; roll: number; key: number;
  drawPhase: number; sEnd: number; quantStep: number; restCopy: number;
}
export interface PhyllotaxisState { count: number; alpha: number; growth: number; rotation: number; layouts: number }
export interface RoseState {
  p: number; q: number; petals: number; odd: boolean; fallback: boolean;
  pointCount: number; builds: number; angle: number; turn: number; spin: number;
}
export interface Convergent { h: number; k: number }

const num = (v: unknown): number => (typeof v === 'number' ? v : NaN);

export function bindMath(w: WasmCore) {
  const abi = w.exports as unknown as MathAbi;
  const HG = w.layout('Harmonograph', ['builds', 'repeat', 'restPhase', 'roll', 'key', 'drawPhase', 'sEnd', 'quantStep',
    'restCopy']);
  const PH = w.layout('Phyllotaxis', ['count', 'alpha', 'growth', 'rotation', 'layouts']);
  const RO = w.layout('Rose', ['p', 'q', 'petals', 'odd', 'fallback', 'pointCount', 'builds', 'angle', 'turn', 'spin']);
  const CONV = w.layout('Convergent', ['h', 'k']);

  const record = (name: string, n: number, fill: (out: number) => void): Float64Array => {
    const out = w.scratch(name, n * 8);
    fill(out);
    return w.f64.slice(out >> 3, (out >> 3) + n);
  };
  const grid = (ptr: number, into: Float32Array): Float32Array => {
    into.set(w.f32.subarray(ptr >> 2, (ptr >> 2) + GRID_SIDE * GRID_SIDE));
    return into;
  };

  return {
    /** The pitch ratio folded into [1, 2]; 1 when f2/f1 is not a finite positive number. */
    fold: (f1: number, f2: number): number => abi.m_fold(num(f1), num(f2)),
    stepDt: (dt: number, reducedMotion: boolean): number => abi.m_step_dt(num(dt), reducedMotion ? 1 : 0),
    beatRate: (beatHz: number): number => abi.m_beat_rate(num(beatHz)),

    /** splat / rasterLine / finish on a 64 × 64 grid held by the caller. */
    rasterize(g: Float32Array, op: { splat?: [number, number, number][]; line?: { pts: Float32Array; s: number; o: number }; finish?: boolean }): Float32Array {
      const gp = w.scratch('m-grid', GRID_SIDE * GRID_SIDE * 4);
      w.put(gp, g);
      for (const [x, y, ink] of op.splat ?? []) abi.m_splat(gp, x, y, ink);
      if (op.line) {
        const pp = w.scratch('m-pts', op.line.pts.byteLength);
        w.put(pp, op.line.pts);
        abi.m_raster_line(gp, pp, op.line.pts.length >> 1, op.line.s, op.line.o);
      }
      if (op.finish) abi.m_finish(gp);
      return grid(gp, g);
    },

    harmonograph() {
      const h = abi.hg_new();
      return {
        build: (p: number, q: number, folded: number): void => abi.hg_build(h, p | 0, q | 0, num(folded)),
        step: (b: number, dt: number, reducedMotion: boolean): void => abi.hg_step(h, num(b), num(dt), reducedMotion ? 1 : 0),
        state(): HarmonographState {
          const r = record('hg-state', HG.size, (o) => abi.hg_state(h, o));
          const at = HG.at;
          return {
            builds: r[at.builds], repeat: r[at.repeat], restPhase: r[at.restPhase], roll: r[at.roll], key: r[at.key],
            drawPhase: r[at.drawPhase], sEnd: r[at.sEnd], quantStep: r[at.quantStep], restCopy: r[at.restCopy],
          };
        },
        /** The figure at `phase` on W × H: 2400 interleaved points, valid until the next call. */
        points(phase: number, W: number, H: number): Float32Array {
          const out = w.scratch('hg-points', HARMONOGRAPH_SAMPLES * 8);
          abi.hg_points(h, phase, W, H, out);
          return w.f32.subarray(out >> 2, (out >> 2) + 2 * HARMONOGRAPH_SAMPLES);
        },
        symmetryGrid: (into: Float32Array): Float32Array => grid(abi.hg_symmetry_grid(h), into),
        free: (): void => abi.hg_free(h),
      };
    },

    phyllotaxis() {
      const p = abi.ph_new();
      return {
        layout: (version: number, tier: number, W: number, folded: number, fileSource: boolean): void =>
          abi.ph_layout(p, num(version), tier | 0, num(W), num(folded), fileSource ? 1 : 0),
        advance: (h: number, reducedMotion: boolean): void => abi.ph_advance(p, num(h), reducedMotion ? 1 : 0),
        state(): PhyllotaxisState {
          const r = record('ph-state', PH.size, (o) => abi.ph_state(p, o));
          const at = PH.at;
          return { count: r[at.count], alpha: r[at.alpha], growth: r[at.growth], rotation: r[at.rotation], layouts: r[at.layouts] };
        },
        /** Seed positions (pixels from the centre) and dot radii, valid until the next call. */
        seeds(): { x: Float32Array; y: Float32Array; r: Float32Array; n: number } {
          const n = record('ph-state', PH.size, (o) => abi.ph_state(p, o))[PH.at.count];
          const f = w.f32;
          const x = abi.ph_xs(p) >> 2, y = abi.ph_ys(p) >> 2, r = abi.ph_radii(p) >> 2;
          return { x: f.subarray(x, x + n), y: f.subarray(y, y + n), r: f.subarray(r, r + n), n };
        },
        symmetryGrid: (into: Float32Array): Float32Array => grid(abi.ph_symmetry_grid(p), into),
        free: (): void => abi.ph_free(p),
      };
    },

    /** Continued-fraction convergents h/k of x in [0, 1) with 2 ≤ k ≤ maxDen. */
    convergents(x: number, maxDen: number): Convergent[] {
      const out = w.scratch('ph-conv', 24 * CONV.size * 8);
      const n = abi.ph_convergents(num(x), num(maxDen), out);
      const f = w.f64;
      const list: Convergent[] = [];
      for (let i = 0, o = out >> 3; i < n; i++, o += CONV.size) list.push({ h: f[o + CONV.at.h], k: f[o + CONV.at.k] });
      return list;
    },

    rose() {
      const r = abi.ro_new();
      const state = (): RoseState => {
        const v = record('ro-state', RO.size, (o) => abi.ro_state(r, o));
        const at = RO.at;
        return {
          p: v[at.p], q: v[at.q], petals: v[at.petals], odd: v[at.odd] === 1, fallback: v[at.fallback] === 1,
          pointCount: v[at.pointCount], builds: v[at.builds], angle: v[at.angle], turn: v[at.turn], spin: v[at.spin],
        };
      };
      return {
        /** True when the ratio changed. p, q of 0: the fallback fraction of `folded`. */
        build: (p: number, q: number, folded: number): boolean => abi.ro_build(r, p | 0, q | 0, num(folded)) === 1,
        step: (pc: number, b: number, dt: number, reducedMotion: boolean): void =>
          abi.ro_step(r, num(pc), num(b), num(dt), reducedMotion ? 1 : 0),
        state,
        /** The unit rose's points, valid until the next call. */
        points(): Float32Array {
          const n = state().pointCount;
          const at = abi.ro_points(r) >> 2;
          return w.f32.subarray(at, at + 2 * n);
        },
        symmetryGrid: (into: Float32Array): Float32Array => grid(abi.ro_symmetry_grid(r), into),
        free: (): void => abi.ro_free(r),
      };
    },
  };
}

export type MathKernels = ReturnType<typeof bindMath>;
export type HarmonographKernel = ReturnType<MathKernels['harmonograph']>;
export type PhyllotaxisKernel = ReturnType<MathKernels['phyllotaxis']>;
export type RoseKernel = ReturnType<MathKernels['rose']>;
