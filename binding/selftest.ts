// Typed facade over the self-test in core.wasm (binding/selftest_abi.cpp
// has the layouts): the fixed cases, their signals as WAV bytes, and the
// judgement of what the page measured.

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
  selftest_text_ptr(): number;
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
  const text = (len: number): string => w.text(abi.selftest_text_ptr(), len);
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
      const nums = w.scratch('selftest-nums', 14 * 8);
      const v = w.f64;
      const b = nums >> 3;
      v.fill(0, b, b + 14);
      v[b] = m.sound ? 1 : 0;
      const pcs = m.pcs.slice(0, 4);
      v[b + 1] = pcs.length;
      pcs.forEach((pc, j) => { v[b + 2 + j] = pc; });
      v[b + 6] = m.f1;
      v[b + 7] = m.f2;
      v[b + 8] = m.ratio ? 1 : 0;
      v[b + 9] = m.ratio ? m.ratio.p : 0;
      v[b + 10] = m.ratio ? m.ratio.q : 0;
      v[b + 11] = m.beatHz;
      v[b + 12] = m.harmony;
      v[b + 13] = m.peakDb;
      const lines = WasmCore.utf8([clean(m.level), clean(m.insight), ...m.flags.map(clean)].join('\n'));
      const t = w.scratch('selftest-text', lines.length);
      w.put(t, lines);
      return JSON.parse(text(abi.selftest_judge(i, nums, t, lines.length, binHz, a4, shiftCents))) as SelfTestRow[];
    },
  };
}

export type SelfTest = ReturnType<typeof bindSelfTest>;
