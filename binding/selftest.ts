// Typed facade over the self-test in core.wasm: the fixed cases, their
// signals as WAV bytes, and the judgement of what the page measured (a
// MeasuredRec of binding/records.hpp, written by field name).

import { WasmCore } from './loader';

/** What the lab showed for one case; the core decides what passes. */
export interface SelfTestMeasured {
  sound: boolean;
  /** Sounding pitch classes, strongest first (at most four are read). */
  pcs: number[];
  f1: number;
  f2: number;
  ratio: { p: number; q: number } | null;
  beatHz: number;
  harmony: number;
  /** Sample peak of the decoded file, dBFS. */
  peakDb: number;
  /** Integrity level ("Clean"…), '' before the check. */
  level: string;
  flags: string[];
  /** The track insight's label, '' before the scan. */
  insight: string;
}

export interface SelfTestRow {
  quantity: string;
  expected: string;
  measured: string;
  tolerance: string;
  pass: boolean;
}

interface SelfTestAbi {
  selftest_bytes_ptr(): number;
  selftest_count(): number;
  selftest_seconds(): number;
  selftest_read_s(): number;
  selftest_settle_s(): number;
  selftest_name(i: number): number;
  selftest_summary(passed: number, total: number): number;
  selftest_wav(i: number, rate: number, binHz: number): number;
  selftest_judge(i: number, nums: number, text: number, textLen: number, binHz: number, a4: number, shiftCents: number): number;
}

export function bindSelfTest(w: WasmCore) {
  const abi = w.exports as unknown as SelfTestAbi;
  const text = (len: number): string => w.textOut(len);
  const M = w.layout('Measured', ['sound', 'pcCount', 'pcs', 'f1', 'f2', 'hasRatio', 'p', 'q', 'beatHz', 'harmony',
    'peakDb']);
  const clean = (s: string): string => s.replace(/\n/g, ' ');
  return {
    count: (): number => abi.selftest_count(),
    /** Length of every signal, s. */
    seconds: (): number => abi.selftest_seconds(),
    /** Playing time after which the case is measured, s. */
    readAt: (): number => abi.selftest_read_s(),
    /** Playing time after which the live analysis is restarted, s. */
    settleAt: (): number => abi.selftest_settle_s(),
    name: (i: number): string => text(abi.selftest_name(i)),
    summary: (passed: number, total: number): string => text(abi.selftest_summary(passed, total)),

    /** Case i as a stereo 32-bit float WAV file at `rate`; binHz is the analyser's. */
    wav(i: number, rate: number, binHz: number): Uint8Array {
      const n = abi.selftest_wav(i, rate, binHz);
      const at = abi.selftest_bytes_ptr();
      return w.u8.slice(at, at + n);
    },

    /** The rows of case i; shiftCents moves every expected frequency. */
    judge(i: number, m: SelfTestMeasured, binHz: number, a4: number, shiftCents = 0): SelfTestRow[] {
      const nums = w.scratch('selftest-nums', M.size * 8);
      const v = w.f64;
      const b = nums >> 3;
      const at = M.at;
      v.fill(0, b, b + M.size);
      v[b + at.sound] = m.sound ? 1 : 0;
      const pcs = m.pcs.slice(0, 4);
      v[b + at.pcCount] = pcs.length;
      pcs.forEach((pc, j) => { v[b + at.pcs + j] = pc; });
      v[b + at.f1] = m.f1;
      v[b + at.f2] = m.f2;
      v[b + at.hasRatio] = m.ratio ? 1 : 0;
      v[b + at.p] = m.ratio ? m.ratio.p : 0;
      v[b + at.q] = m.ratio ? m.ratio.q : 0;
      v[b + at.beatHz] = m.beatHz;
      v[b + at.harmony] = m.harmony;
      v[b + at.peakDb] = m.peakDb;
      const lines = WasmCore.utf8([clean(m.level), clean(m.insight), ...m.flags.map(clean)].join('\n'));
      const t = w.scratch('selftest-text', lines.length);
      w.put(t, lines);
      return JSON.parse(text(abi.selftest_judge(i, nums, t, lines.length, binHz, a4, shiftCents))) as SelfTestRow[];
    },
  };
}

export type SelfTest = ReturnType<typeof bindSelfTest>;
