// Typed facade over the symmetry classifier in core.wasm.

import type { WasmCore } from './loader';
import type { SymGrid } from './view_helpers';

export interface SymmetryRecord { n: number; dihedral: boolean; label: string; corr: number }

export interface ClockReading {
  /** Weight of each pitch class, 0 when silent. */
  weights: number[];
  /** The sounding classes in the order of `S.pcs`. */
  sounding: number[];
  note: string;
  label: string;
}

export interface ChartCurve { cents: Float64Array; rough: Float64Array; top: number }

/** The figures a user can pick for the geometry overlay. */
export type FigureName = 'none' | 'seed' | 'flower' | 'metatron';

export interface OverlayPlan {
  rho: number;
  lw: number;
  /** [x, y, r] per circle. */
  circles: Float64Array;
  /** [x1, y1, x2, y2] per segment. */
  segments: Float64Array;
  /** [x1, y1, x2, y2, b] per glowing segment. */
  glow: Float64Array;
  /** [x, y, weight] per node dot. */
  dots: Float64Array;
}

interface OverlaysAbi {
  ov_plan(figure: number, W: number, H: number, g: number, pcs: number, npcs: number, out: number): void;
  ch_curve(f1: number, harm: number, cents: number, rough: number, top: number): number;
  ch_rough(f1: number, c: number, harm: number): number;
  cls_clock(pcs: number, count: number): number;
  cls_classify(data: number, n: number, out: number): void;
  cls_analogues(n: number, dihedral: number): number;
}

export function bindOverlays(w: WasmCore) {
  const abi = w.exports as unknown as OverlaysAbi;
  const SYM = w.layout('Symmetry', ['n', 'dihedral', 'corr']);
  const FIGURE = w.codes<FigureName>('Figure', { none: 'None', seed: 'Seed', flower: 'Flower', metatron: 'Metatron' });
  const PLAN = w.layout('Plan', ['rho', 'lw', 'circles', 'segments', 'glows', 'dots']);
  const PC = w.layout('PitchClass', ['pc', 'w']);

  // Pitch classes as float64 pairs [pc, w] in a reused buffer; a missing
  // class is NaN and a missing weight 0, which the core skips.
  const putPcs = (pcs: readonly { pc: number; w: number }[]): number => {
    const ptr = w.scratch('pcs', Math.max(1, pcs.length) * PC.size * 8);
    const f64 = w.f64;
    pcs.forEach((p, i) => {
      const o = (ptr >> 3) + i * PC.size;
      f64[o + PC.at.pc] = typeof p?.pc === 'number' ? p.pc : NaN;
      f64[o + PC.at.w] = typeof p?.w === 'number' ? p.w : 0;
    });
    return ptr;
  };

  return {
    /** The symmetry of a grid; C1 with corr 0 for a grid that cannot be classified. */
    classifySymmetry(grid: SymGrid | null | undefined): SymmetryRecord {
      const n = grid && Number.isInteger(grid.n) && grid.data && grid.data.length >= grid.n * grid.n ? grid.n : 0;
      const cells = n * n;
      const inPtr = w.scratch('cls-grid', Math.max(4, cells * 4));
      if (cells) w.put(inPtr, grid!.data instanceof Float32Array ? grid!.data.subarray(0, cells) : Float32Array.from(grid!.data).subarray(0, cells));
      const out = w.scratch('cls-out', SYM.size * 8);
      abi.cls_classify(inPtr, n, out);
      const v = w.f64.subarray(out >> 3, (out >> 3) + SYM.size);
      const dihedral = v[SYM.at.dihedral] === 1;
      const order = v[SYM.at.n];
      return { n: order, dihedral, label: `${dihedral ? 'D' : 'C'}${order}`, corr: v[SYM.at.corr] };
    },

    /** The dissonance curve above f1 for a timbre ("sine" or six harmonics). */
    chartCurve(f1: number, timbre: string): ChartCurve {
      const cents = w.scratch('ch-cents', 260 * 8);
      const rough = w.scratch('ch-rough', 260 * 8);
      const top = w.scratch('ch-top', 8);
      const n = abi.ch_curve(f1, timbre === 'sine' ? 0 : 1, cents, rough, top);
      const f64 = w.f64;
      return {
        cents: f64.slice(cents >> 3, (cents >> 3) + n),
        rough: f64.slice(rough >> 3, (rough >> 3) + n),
        top: f64[top >> 3],
      };
    },

    /** Roughness of f1 and the tone c cents above it, relative to the reference minor second. */
    roughAt: (f1: number, c: number, timbre: string): number => abi.ch_rough(f1, c, timbre === 'sine' ? 0 : 1),

    /**
     * The plan of a geometry overlay: `figure` a figure's name (none for any
     * other), or −n for the figure "Snap to symmetry" picks for rotation order n.
     */
    overlayPlan(figure: string | number, W: number, H: number, g: number, pcs: readonly { pc: number; w: number }[]): OverlayPlan {
      const inPtr = putPcs(pcs);
      const out = w.scratch('ov-plan', 820 * 8);
      abi.ov_plan(typeof figure === 'number' ? figure : FIGURE.code(figure, 'none'), W, H, g, inPtr, pcs.length, out);
      const f64 = w.f64;
      const b = out >> 3;
      const P = PLAN.at;
      const [nc, ns, ng, nd] = [f64[b + P.circles], f64[b + P.segments], f64[b + P.glows], f64[b + P.dots]];
      let at = b + PLAN.size;
      const take = (n: number) => f64.slice(at, (at += n));
      return { rho: f64[b + P.rho], lw: f64[b + P.lw], circles: take(3 * nc), segments: take(4 * ns), glow: take(5 * ng), dots: take(3 * nd) };
    },

    /** The pitch clock's reading of the sounding pitch classes. */
    clockReading(pcs: readonly { pc: number; w: number }[]): ClockReading {
      const len = abi.cls_clock(putPcs(pcs), pcs.length);
      return JSON.parse(w.textOut(len)) as ClockReading;
    },

    /** The analogue sentence of a symmetry record. */
    analoguesFor(sym: { n?: number; dihedral?: boolean } | null | undefined): string {
      const len = abi.cls_analogues(sym && Number.isInteger(sym.n) ? sym.n! : 1, sym?.dihedral ? 1 : 0);
      return w.textOut(len);
    },
  };
}
