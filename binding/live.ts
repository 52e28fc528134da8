// Typed facade over the live analysis in core.wasm; its result's layout is
// LiveFrameRec in binding/records.hpp, read here by field name.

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

export function bindLive(w: WasmCore) {
  const abi = w.exports as unknown as LiveAbi;
  const L = w.layout('LiveFrame', ['flags', 'R', 'her', 'thw', 'harmony', 'f1', 'f2', 'ratio', 'beatHz', 'pcCount',
    'pcs', 'peakCount', 'peaks']).at;
  const OUT = w.layout('LiveFrame', []).size;
  const RATIO = w.layout('Ratio', ['p', 'q', 'th', 'c']).at;
  const PC = w.layout('PitchClass', ['pc', 'w']);
  const PEAK = w.layout('Peak', ['f', 'a']);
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
      const flags = v[L.flags];
      const pcs: { pc: number; w: number }[] = [];
      for (let i = 0, o = L.pcs; i < v[L.pcCount]; i++, o += PC.size) pcs.push({ pc: v[o + PC.at.pc], w: v[o + PC.at.w] });
      const peaks: Peak[] = [];
      for (let j = 0, o = L.peaks; j < v[L.peakCount]; j++, o += PEAK.size) peaks.push({ f: v[o + PEAK.at.f], a: v[o + PEAK.at.a] });
      const r = L.ratio;
      return {
        sound: (flags & 1) !== 0,
        bump: (flags & 2) !== 0,
        peaks,
        R: v[L.R], her: v[L.her], thw: v[L.thw], harmony: v[L.harmony], pcs, f1: v[L.f1], f2: v[L.f2],
        ratio: flags & 4 ? { p: v[r + RATIO.p], q: v[r + RATIO.q], th: v[r + RATIO.th], c: v[r + RATIO.c] } : null,
        beatHz: v[L.beatHz],
      };
    },
  };
}

export type Live = ReturnType<typeof bindLive>;
