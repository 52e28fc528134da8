// Typed facade over the symmetry classifier in core.wasm.

import type { WasmCore } from './loader';
import type { SymGrid } from './d1';

export interface SymmetryRecord { n: number; dihedral: boolean; label: string; corr: number }

interface OverlaysAbi {
  cls_classify(data: number, n: number, out: number): void;
  cls_analogues(n: number, dihedral: number): number;
  cls_text_ptr(): number;
}

export function bindOverlays(w: WasmCore) {
  const abi = w.exports as unknown as OverlaysAbi;
  return {
    /** The symmetry of a grid; C1 with corr 0 for a grid that cannot be classified. */
    classifySymmetry(grid: SymGrid | null | undefined): SymmetryRecord {
      const n = grid && Number.isInteger(grid.n) && grid.data && grid.data.length >= grid.n * grid.n ? grid.n : 0;
      const cells = n * n;
      const inPtr = w.scratch('cls-grid', Math.max(4, cells * 4));
      if (cells) w.put(inPtr, grid!.data instanceof Float32Array ? grid!.data.subarray(0, cells) : Float32Array.from(grid!.data).subarray(0, cells));
      const out = w.scratch('cls-out', 24);
      abi.cls_classify(inPtr, n, out);
      const v = w.f64.subarray(out >> 3, (out >> 3) + 3);
      const dihedral = v[1] === 1;
      return { n: v[0], dihedral, label: `${dihedral ? 'D' : 'C'}${v[0]}`, corr: v[2] };
    },

    /** The analogue sentence of a symmetry record. */
    analoguesFor(sym: { n?: number; dihedral?: boolean } | null | undefined): string {
      const len = abi.cls_analogues(sym && Number.isInteger(sym.n) ? sym.n! : 1, sym?.dihedral ? 1 : 0);
      return w.text(abi.cls_text_ptr(), len);
    },
  };
}
