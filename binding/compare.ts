// Typed facade over the comparison of two recordings in core.wasm
// (binding/compare_abi.cpp): the same code `ondaleum compare` prints with.
// Each recording's scan hands back its side as text (`r.files.side`); the
// page reads two sides into the module and compares them as often as the
// offset is changed.

import { WasmCore } from './loader';

interface CompareAbi {
  cmp_side_new(text: number, length: number): number;
  cmp_side_free(h: number): void;
  cmp_compare(a: number, b: number, offset: number, useOffset: number): number;
  cmp_aligned_csv(a: number, b: number, offset: number): number;
}

/** One recording's section as the comparison lists it. */
export interface ComparedSectionA {
  letter: string; start: number; end: number; harmony: number;
  /** Mean harmony of the section's seconds both recordings hold, in A and at the same moments in B. */
  aHarmony: number; bHarmony: number; change: number;
}
export interface ComparedSectionB {
  /** A's letter where it holds the same music as one of A's sections, else a letter after A's. */
  letter: string;
  /** Its letter in B's own record. */
  ownLetter: string;
  start: number; end: number; harmony: number;
  /** The letter of A's section holding the same music, '' for none. */
  matches: string; similarity: number;
  /** Where it lies on A's time axis, s. */
  startOnA: number; endOnA: number;
}
export interface ComparedClipping {
  passages: number; samples: number;
  ranges: { start: number; end: number; runs: number; longest: number; startOnA: number; endOnA: number }[];
}

/** The record `ondaleum compare` prints (non-finite numbers revived). */
export interface ComparisonRecord {
  version: number;
  /** The records `ondaleum analyze` prints for A and B. */
  a: any;
  b: any;
  offset: {
    found: boolean; seconds: number; confidence: number; confidenceText: 'high' | 'moderate' | 'low' | 'ambiguous';
    /** s, the grid the offset was found on (one analysis frame). */
    step: number;
    /** s, another offset B lines up almost as well at (the music repeats); null otherwise. */
    alternative: number | null;
    /** s, the offset the differences use: found, or set by hand. */
    used: number; adjusted: boolean;
  };
  differences: {
    loudnessDb: number;
    peakDb: { a: number; b: number; change: number };
    clipping: { a: ComparedClipping; b: ComparedClipping; words: string };
    integrity: { a: string; b: string; onlyA: string[]; onlyB: string[] };
    verdict: { a: { harmony: string; integrity: string }; b: { harmony: string; integrity: string } };
    harmony: { a: number; b: number; change: number };
    sections: { a: ComparedSectionA[]; b: ComparedSectionB[] };
  };
  summary: string;
}

/** A recording read into the module for comparing; free() when done with it. */
export interface CompareSide {
  free(): void;
}

export interface Comparer {
  /** A side from its text (`r.files.side`); null when the text is not one. */
  side(text: string): CompareSide | null;
  /** The comparison record, with the offset found or one set by hand (s); `text` is the line `ondaleum compare` prints. */
  compare(a: CompareSide, b: CompareSide, offset?: number): { record: ComparisonRecord; text: string };
  /** The aligned per-second table at `offset` seconds, as CSV. */
  alignedCsv(a: CompareSide, b: CompareSide, offset: number): string;
}

// Non-finite numbers cross JSON as these strings.
const revive = (_k: string, v: unknown): unknown =>
  v === 'NaN' ? NaN : v === 'Infinity' ? Infinity : v === '-Infinity' ? -Infinity : v;

class Side implements CompareSide {
  constructor(private readonly abi: CompareAbi, public h: number) {}
  free(): void {
    if (this.h) this.abi.cmp_side_free(this.h);
    this.h = 0;
  }
}

export function bindCompare(w: WasmCore): Comparer {
  const abi = w.exports as unknown as CompareAbi;
  const handle = (s: CompareSide): number => {
    const h = (s as Side).h;
    if (!h) throw new Error('the recording was already closed');
    return h;
  };
  return {
    side(text) {
      const bytes = WasmCore.utf8(text);
      const at = w.alloc(bytes.length);
      try {
        w.put(at, bytes);
        const h = abi.cmp_side_new(at, bytes.length);
        return h ? new Side(abi, h) : null;
      } finally {
        w.free(at);
      }
    },
    compare(a, b, offset) {
      const given = offset !== undefined && Number.isFinite(offset);
      const text = w.textOut(abi.cmp_compare(handle(a), handle(b), given ? offset : 0, given ? 1 : 0));
      if (!text) throw new Error('the two recordings could not be compared');
      return { record: JSON.parse(text, revive) as ComparisonRecord, text: `${text}\n` };
    },
    alignedCsv(a, b, offset) {
      return w.textOut(abi.cmp_aligned_csv(handle(a), handle(b), offset));
    },
  };
}
