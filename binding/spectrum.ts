// Typed facade over the spectral bands and the terrain history in
// core.wasm. Snapshots come back as plain records with their own arrays;
// the records that cross (binding/records.hpp) are read by field name.

import type { WasmCore } from './loader';
import type { Peak } from './core';

interface SpectrumAbi {
  sp_log_bands(present: number, measured: number, availableFalse: number, silent: number, rmsDb: number,
    power: number, powerLen: number, binHz: number, peaks: number, nPeaks: number,
    count: number, minHz: number, maxHz: number): number;
  sp_snapshot_power(): number;
  sp_snapshot_edges(): number;
  sp_snapshot_centers(): number;
  sp_snapshot_record(out: number): void;
  sp_height(p: number): number;
  sp_history_new(count: number, capacity: number, seconds: number): number;
  sp_history_free(h: number): void;
  sp_history_reset(h: number): void;
  sp_history_push(h: number, power: number, count: number, available: number, silent: number, gain: number,
    audioTime: number, key: number, keyLen: number, revision: number): number;
  sp_history_state(h: number, out: number): void;
  sp_history_rows(h: number, heights: number, times: number, levels: number): number;
}

export type BandSource = 'measured' | 'analytic' | 'unavailable';

/** The parts of a feature record the bands read. */
export interface BandFeatures {
  source?: string;
  available?: boolean;
  silent?: boolean;
  rmsDb?: number | null;
  power?: ArrayLike<number>;
  binHz?: number;
}

export interface BandSnapshot {
  power: Float32Array;
  edges: Float64Array;
  centers: Float64Array;
  count: number;
  source: BandSource;
  available: boolean;
  silent: boolean;
  gain: number;
  strongestHz: number;
}

/** A history's rows, oldest first, as display heights. */
export interface BandRows { size: number; count: number; heights: Float32Array; times: Float64Array; levels: Float64Array }

export const BAND_COUNT = 72;
export const LOW_HZ = 20;
export const HIGH_HZ = 20000;
export const HISTORY_SECONDS = 8;
export const HISTORY_ROWS = 120;

const num = (v: unknown): number => (typeof v === 'number' ? v : NaN);

export function bindSpectrum(w: WasmCore) {
  const abi = w.exports as unknown as SpectrumAbi;
  const BANDS = w.layout('Bands', ['count', 'source', 'available', 'silent', 'gain', 'strongestHz']);
  const HISTORY = w.layout('History', ['count', 'capacity', 'seconds', 'size', 'start', 'lastSeenTime', 'lastSampleTime']);
  const PEAK = w.layout('Peak', ['f', 'a']);
  const SOURCE = w.codes<BandSource>('BandSource', { unavailable: 'unavailable', measured: 'measured', analytic: 'analytic' });

  function logBands(features: BandFeatures | null | undefined, peaks: ArrayLike<Peak> = [], count = BAND_COUNT,
    minHz = LOW_HZ, maxHz = HIGH_HZ): BandSnapshot {
    const f = features ?? null;
    const power = f && f.power && typeof f.power.length === 'number' ? f.power : null;
    const np = power ? power.length : 0;
    const pp = w.scratch('sp-power', np * 8);
    if (power) {
      const f64 = w.f64;
      for (let i = 0; i < np; i++) f64[(pp >> 3) + i] = num(power[i]);
    }
    const nk = peaks.length;
    const kp = w.scratch('sp-peaks', nk * PEAK.size * 8);
    const f64 = w.f64;
    for (let i = 0, o = kp >> 3; i < nk; i++, o += PEAK.size) {
      const p = peaks[i];
      f64[o + PEAK.at.f] = p ? num(p.f) : NaN;
      f64[o + PEAK.at.a] = p ? num(p.a) : NaN;
    }
    const rmsDb = f ? (f.rmsDb === -Infinity ? -Infinity : num(f.rmsDb)) : NaN;
    const n = abi.sp_log_bands(f ? 1 : 0, f && f.source === 'measured' ? 1 : 0, f && f.available === false ? 1 : 0,
      f && f.silent === true ? 1 : 0, rmsDb, pp, np, f ? num(f.binHz) : NaN, kp, nk, num(count), num(minHz), num(maxHz));
    const rec = w.scratch('sp-record', BANDS.size * 8);
    abi.sp_snapshot_record(rec);
    const m = w.f64;
    const r = rec >> 3;
    const B = BANDS.at;
    const pw = abi.sp_snapshot_power() >> 2;
    const ed = abi.sp_snapshot_edges() >> 3;
    const ce = abi.sp_snapshot_centers() >> 3;
    return {
      power: w.f32.slice(pw, pw + n),
      edges: w.f64.slice(ed, ed + n + 1),
      centers: w.f64.slice(ce, ce + n),
      count: n,
      source: SOURCE.name(m[r + B.source]) ?? 'unavailable',
      available: m[r + B.available] === 1,
      silent: m[r + B.silent] === 1,
      gain: m[r + B.gain],
      strongestHz: m[r + B.strongestHz],
    };
  }

  const utf8 = new TextEncoder();

  function bandHistory(count = BAND_COUNT, capacity = HISTORY_ROWS, seconds = HISTORY_SECONDS) {
    const h = abi.sp_history_new(num(count), num(capacity), num(seconds));
    const state = () => {
      const out = w.scratch('sp-hstate', HISTORY.size * 8);
      abi.sp_history_state(h, out);
      const f = w.f64;
      const b = out >> 3;
      const H = HISTORY.at;
      return {
        count: f[b + H.count], capacity: f[b + H.capacity], seconds: f[b + H.seconds], size: f[b + H.size],
        start: f[b + H.start], lastSeenTime: f[b + H.lastSeenTime], lastSampleTime: f[b + H.lastSampleTime],
      };
    };
    const dims = state();
    const rows: BandRows = {
      size: 0,
      count: dims.count,
      heights: new Float32Array(dims.count * dims.capacity),
      times: new Float64Array(dims.capacity),
      levels: new Float64Array(dims.capacity),
    };
    return {
      state,
      reset: (): void => abi.sp_history_reset(h),
      /** Offers a snapshot; true when a row was added. */
      push(snapshot: Pick<BandSnapshot, 'power' | 'available' | 'silent' | 'gain'> | null, audioTime: number, key = '', revision: number = audioTime): boolean {
        if (!snapshot || !snapshot.power) return false;
        const len = snapshot.power.length;
        const pp = w.scratch('sp-hpush', len * 4);
        const bytes = utf8.encode(String(key));
        const kp = w.scratch('sp-hkey', bytes.length);
        w.f32.set(snapshot.power, pp >> 2);
        w.u8.set(bytes, kp);
        return abi.sp_history_push(h, pp, len, snapshot.available ? 1 : 0, snapshot.silent ? 1 : 0, num(snapshot.gain),
          num(audioTime), kp, bytes.length, num(revision)) === 1;
      },
      /** The rows, oldest first, as display heights; the record is reused from call to call. */
      rows(): BandRows {
        const c = rows.count, cap = rows.times.length;
        const hp = w.scratch('sp-hheights', c * cap * 4);
        const tp = w.scratch('sp-htimes', cap * 8);
        const lp = w.scratch('sp-hlevels', cap * 8);
        const n = abi.sp_history_rows(h, hp, tp, lp);
        rows.size = n;
        rows.heights.set(w.f32.subarray(hp >> 2, (hp >> 2) + n * c));
        rows.times.set(w.f64.subarray(tp >> 3, (tp >> 3) + n));
        rows.levels.set(w.f64.subarray(lp >> 3, (lp >> 3) + n));
        return rows;
      },
      free: (): void => abi.sp_history_free(h),
    };
  }

  return {
    logBands,
    bandHistory,
    /** ln(1 + 512·max(0, p)) / ln(513). */
    bandHeight: (p: number): number => abi.sp_height(num(p)),
  };
}

export type SpectrumKernels = ReturnType<typeof bindSpectrum>;
export type BandHistory = ReturnType<SpectrumKernels['bandHistory']>;
