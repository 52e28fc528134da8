// Typed facade over the live analysis in core.wasm (binding/live_abi.cpp
// has the layout of its result).

import type { WasmCore } from './loader';
import type { Peak, Ratio } from './core';

export interface LiveResult {
  /** This frame held at least one peak; the fields below are this frame's only then. */
  sound: boolean;
  /** The pitch content changed: a new `S.version` with this frame's peaks. */
  bump: boolean;
  peaks: Peak[];
  R: number;
  her: number;
  thw: number;
  harmony: number;
  pcs: { pc: number; w: number }[];
  f1: number;
  f2: number;
  ratio: Ratio | null;
  beatHz: number;
}

interface LiveAbi {
  live_restart(): void;
  live_frame(db: number, n: number, binHz: number, a4: number, now: number, harmony: number, out: number): number;
}

const OUT = 70;

export function bindLive(w: WasmCore) {
  const abi = w.exports as unknown as LiveAbi;
  return {
    /** A start or a seek: the smoothing starts afresh. */
    restart: (): void => abi.live_restart(),

    /** One frame on the analyser's decibel spectrum; `harmony` is the score shown so far. */
    frame(db: Float32Array, binHz: number, a4: number, now: number, harmony: number): LiveResult {
      const inPtr = w.scratch('live-db', db.byteLength);
      w.put(inPtr, db);
      const out = w.scratch('live-out', OUT * 8);
      abi.live_frame(inPtr, db.length, binHz, a4, now, harmony, out);
      const v = w.f64.subarray(out >> 3, (out >> 3) + OUT);
      const flags = v[0];
      const pcs: { pc: number; w: number }[] = [];
      for (let i = 0; i < v[12]; i++) pcs.push({ pc: v[13 + 2 * i], w: v[14 + 2 * i] });
      const peaks: Peak[] = [];
      for (let j = 0; j < v[21]; j++) peaks.push({ f: v[22 + 2 * j], a: v[23 + 2 * j] });
      return {
        sound: (flags & 1) !== 0,
        bump: (flags & 2) !== 0,
        peaks,
        R: v[1], her: v[2], thw: v[3], harmony: v[4], pcs, f1: v[5], f2: v[6],
        ratio: flags & 4 ? { p: v[7], q: v[8], th: v[9], c: v[10] } : null,
        beatHz: v[11],
      };
    },
  };
}

export type Live = ReturnType<typeof bindLive>;
