// Typed facade over the sound analysis core in core.wasm: the page, its
// worker and the Node tests call these functions and get plain records;
// every pointer stays inside this file.
//
// Records cross as binding/records.hpp declares them (a peak list is a row
// of Peak records), read here by field name.

import { WasmCore } from './loader';

export interface Peak { f: number; a: number }
export interface Ratio { p: number; q: number; th: number; c: number }
export interface Interval {
  readonly id: string;
  readonly name: string;
  readonly semis: number | null;
  readonly just: readonly [number, number] | null;
}
export interface Tier { readonly name: string; readonly particles: number; readonly grid: number; readonly steps: number }
export interface Plate {
  readonly side: number; readonly thick: number; readonly E: number; readonly rho: number;
  readonly nu: number; readonly Q: number; readonly split: number; readonly M: number;
}
export interface Dish {
  readonly R: number; readonly depth: number; readonly sigma: number;
  readonly rhoW: number; readonly g: number; readonly N: number;
}
export type Rgb = readonly [number, number, number];
export interface Palette {
  readonly bg: string; readonly sand: Rgb; readonly brass: string; readonly brassRGB: Rgb; readonly water: Rgb;
}
/** `tone` names a theme colour of the main window: "good", "accent-2" or "warn". */
export interface HarmonyBand { readonly label: string; readonly tone: string; readonly icon: string }

export type Severity = 'high' | 'low' | 'info';
export interface IntegrityFlag { sev: Severity; text: string }
export type IntegrityLevel = 'Clean' | 'Minor issues' | 'Distorted';
/** peakDb and corr are absent only in the clean record shown before a check. */
export interface Integrity { level: IntegrityLevel; flags: IntegrityFlag[]; peakDb?: number; corr?: number }
/** (channel index, first sample index, length) of one flat-topped run. */
export type RunCallback = (channel: number, start: number, length: number) => void;
/** A decoded buffer (as the audio engine gives it) or a list of channels. */
export type Channels = { numberOfChannels: number; getChannelData(i: number): Float32Array } | ArrayLike<Float32Array>;
/** A note of a scale above its root; `ratio` [p, q] in lowest terms when the file gave one. */
export interface ScalePitch { readonly cents: number; readonly ratio: readonly [number, number] | null }
/** A scale read from a Scala file: its pitches ascend and the last is the period. */
export interface Scale { readonly description: string; readonly pitches: readonly ScalePitch[] }
/** A scale, or the reason it was refused (line 0 for the whole file). */
export type ScalaReading = { scale: Scale } | { line: number; error: string };
/** How frequency axes are labelled: round numbers of hertz, or notes and cents. */
export type AxisLabels = 'hz' | 'notes';
/** One mark of a frequency axis: an octave's C, another note, a cent tick above the note below, or hertz. */
export interface AxisMark { f: number; kind: 'octave' | 'note' | 'cent' | 'hz'; text: string }
export type Timbre = 'sine' | 'harm' | string;
export type Tuning = 'tet' | 'just' | string;

interface Tables {
  NOTE: string[];
  INTERVALS: Interval[];
  TIERS: Tier[];
  PLATE: Plate;
  DISH: Dish;
  PAL: Palette;
  HARMONY_BANDS: HarmonyBand[];
}

interface CoreAbi {
  core_runs_ptr(): number;
  core_runs_count(): number;
  core_tables_json(): number;
  core_phi(): number;
  core_th_max(): number;
  core_r_ref(): number;
  core_midi_hz(m: number, a4: number): number;
  core_note_name(m: number): number;
  core_cents(r: number): number;
  core_gcd(a: number, b: number): number;
  core_fold_octave(r: number): number;
  core_pc_of(f: number, a4: number): number;
  core_note_cents(f: number, a4: number): number;
  core_axis_marks(flo: number, fhi: number, length: number, a4: number, gap: number, notes: number): number;
  core_simplest_ratio(r: number, out: number): number;
  core_interval_hz(f1: number, id: number, idLen: number, just: number): number;
  core_tone_partials(f: number, harm: number, out: number): number;
  core_merge_peaks(inout: number, n: number, out: number): number;
  core_roughness(peaks: number, n: number): number;
  core_harmony_score(R: number, thw: number, her: number): number;
  core_harmony_band(s: number): number;
  core_harmonic_energy_ratio(peaks: number, n: number): number;
  core_weighted_tenney(peaks: number, n: number): number;
  core_pick_peaks(db: number, n: number, binHz: number, maxPeaks: number, out: number): number;
  core_integrity_of(chans: number, lens: number, nch: number, wantRuns: number, nums: number): number;
  core_rate_of(bytes: number, n: number, offset: number, more: number): number;
  core_read_scala(bytes: number, n: number): number;
  core_simplest_ratio_wide(r: number, out: number): number;
  core_file_header(bytes: number, n: number, size: number): number;
  core_flac_walk(bytes: number, n: number, offset: number, at: number, out: number): void;
  core_flac_frame(bytes: number, n: number, offset: number, io: number): number;
  core_ogg_vorbis(bytes: number, n: number, out: number): number;
  core_ogg_page(bytes: number, n: number, offset: number, serial: number, last: number, out: number): number;
}

function deepFreeze<T>(v: T): T {
  if (v && typeof v === 'object') {
    for (const k of Object.keys(v)) deepFreeze((v as Record<string, unknown>)[k]);
    Object.freeze(v);
  }
  return v;
}

/** Where a PCM or float WAV's or an uncompressed AIFF's samples lie (byte offsets in the file). */
export interface WaveSamples {
  /** The "fmt " chunk, its id and length included. */
  fmtAt: number;
  fmtBytes: number;
  /** The first sample's byte, and the bytes of whole frames the file holds. */
  at: number;
  bytes: number;
  frameBytes: number;
  channels: number;
  /**
   * An AIFF's samples (no "fmt " chunk, `fmtBytes` 0): the format a WAV
   * would name (1 integer, 3 float), bits per sample, and whether each
   * sample's bytes come most significant first.
   */
  format?: number;
  bits?: number;
  bigEndian?: boolean;
}

/** A FLAC file's STREAMINFO and where its frames start (byte offsets in the file). */
export interface FlacStream {
  /** The STREAMINFO body (34 bytes). */
  infoAt: number;
  /** The first frame; 0 while the metadata runs on past the bytes read, then read on from `more`. */
  framesAt: number;
  more: number;
  minBlock: number;
  maxBlock: number;
  maxFrameBytes: number;
  rate: number;
  channels: number;
  bits: number;
  /** Samples per channel; 0 when unknown. */
  total: number;
}

/** A FLAC frame a later header confirms: its sync code's byte, its first sample, its samples per channel. */
export interface FlacFrame {
  at: number;
  sample: number;
  block: number;
}

/** A plain Ogg Vorbis stream: its one serial number, and where its audio pages start (after the three header packets). */
export interface OggVorbis {
  serial: number;
  channels: number;
  rate: number;
  audioAt: number;
}

/** An Ogg page: its capture pattern's byte, its length, granule position (-1: no packet ends on it), sequence number and flags. */
export interface OggPage {
  at: number;
  bytes: number;
  granule: number;
  sequence: number;
  flags: number;
}

export interface FileHeader {
  rate: number;
  step: number;
  recognised: boolean;
  problem: string;
  /** Present for a PCM or float WAV whose samples can be cut between any two frames. */
  samples?: WaveSamples;
  /** Present for a FLAC file whose STREAMINFO lies in the bytes read. */
  flac?: FlacStream;
}

/** The record shown for the Interval Lab and while a file's check is pending. */
export function cleanIntegrity(): Integrity {
  return { level: 'Clean', flags: [] };
}

/** Binds the core's functions and constant tables to one loaded module. */
export function bindCore(w: WasmCore) {
  const abi = w.exports as unknown as CoreAbi;
  const text = (len: number) => w.textOut(len);
  const PEAK = w.layout('Peak', ['f', 'a']);
  const RATIO = w.layout('Ratio', ['p', 'q', 'th', 'c']).at;
  const INTEGRITY = w.layout('Integrity', ['peakDb', 'corr']);
  const RUN = w.layout('ClipRun', ['channel', 'start', 'length']);
  const RATIO_BYTES = w.layout('Ratio', []).size * 8;
  const readRatio = (out: number): Ratio => {
    const f64 = w.f64;
    const b = out >> 3;
    return { p: f64[b + RATIO.p], q: f64[b + RATIO.q], th: f64[b + RATIO.th], c: f64[b + RATIO.c] };
  };
  const tables = deepFreeze(JSON.parse(text(abi.core_tables_json())) as Tables);

  // Writes a peak list to a reused buffer; returns its address.
  const putPeaks = (peaks: ArrayLike<Peak>, name: string): number => {
    const n = peaks.length;
    const ptr = w.scratch(name, n * PEAK.size * 8);
    const f64 = w.f64;
    for (let i = 0, o = ptr >> 3; i < n; i++, o += PEAK.size) {
      f64[o + PEAK.at.f] = peaks[i].f;
      f64[o + PEAK.at.a] = peaks[i].a;
    }
    return ptr;
  };
  const getPeaks = (ptr: number, n: number): Peak[] => {
    const f64 = w.f64;
    const out: Peak[] = new Array(n);
    for (let i = 0, o = ptr >> 3; i < n; i++, o += PEAK.size) out[i] = { f: f64[o + PEAK.at.f], a: f64[o + PEAK.at.a] };
    return out;
  };
  const count = (n: number) => (Number.isFinite(n) && n > 0 ? Math.min(Math.floor(n), 0x7fffffff) : 0);

  const channelsOf = (buf: Channels): Float32Array[] => {
    if ('getChannelData' in buf && typeof buf.getChannelData === 'function') {
      const out: Float32Array[] = [];
      for (let c = 0; c < buf.numberOfChannels; c++) out.push(buf.getChannelData(c));
      return out;
    }
    return Array.from(buf as ArrayLike<Float32Array>);
  };

  return {
    NOTE: tables.NOTE as readonly string[],
    INTERVALS: tables.INTERVALS as readonly Interval[],
    TIERS: tables.TIERS as readonly Tier[],
    PLATE: tables.PLATE,
    DISH: tables.DISH,
    PAL: tables.PAL,
    PHI: abi.core_phi(),
    /** log2(240): the Tenney height of 16:15. */
    TH_MAX: abi.core_th_max(),
    /** Roughness of the 12-TET minor second on middle C with six harmonics. */
    R_REF: abi.core_r_ref(),

    midiHz: (m: number, a4: number): number => abi.core_midi_hz(m, a4),
    noteName: (m: number): string => text(abi.core_note_name(m)),
    cents: (r: number): number => abi.core_cents(r),
    gcd: (a: number, b: number): number => abi.core_gcd(a, b),
    /** Folded into [1, 2]; NaN for zero, negative, NaN or infinite input. */
    foldOctave: (r: number): number => abi.core_fold_octave(r),
    /** Nearest 12-TET pitch class relative to the A4 reference (pass `S.a4`). */
    pcOf: (f: number, a4: number): number => abi.core_pc_of(f, a4),
    /** "A4 +31¢": the nearest note of f from a4 with its cents; "" when f names none. */
    noteCents: (f: number, a4: number): string => text(abi.core_note_cents(f, a4)),
    /**
     * The labelled marks of a log frequency axis from flo to fhi over `length`
     * px, neighbours at least `gap` px apart, in notes from a4 or in hertz.
     */
    axisMarks: (flo: number, fhi: number, length: number, a4: number, gap: number, labels: AxisLabels): AxisMark[] =>
      JSON.parse(text(abi.core_axis_marks(flo, fhi, length, a4, gap, labels === 'notes' ? 1 : 0))) as AxisMark[],

    simplestRatio(r: number): Ratio | null {
      const out = w.scratch('ratio', RATIO_BYTES);
      return abi.core_simplest_ratio(r, out) ? readRatio(out) : null;
    },

    /** simplestRatio, and above an octave too (terms up to 16, without p ≤ 2q). */
    simplestRatioWide(r: number): Ratio | null {
      const out = w.scratch('ratio', RATIO_BYTES);
      return abi.core_simplest_ratio_wide(r, out) ? readRatio(out) : null;
    },

    /** The bytes of a Scala (.scl) file read as a scale, or the reason they are not one. */
    readScala(bytes: ArrayBuffer | ArrayBufferView): ScalaReading {
      const view = bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      const p = w.alloc(view.byteLength);
      let json: string;
      try {
        w.put(p, view);
        json = text(abi.core_read_scala(p, view.byteLength));
      } finally {
        w.free(p);
      }
      const rec = JSON.parse(json) as
        | { description: string; pitches: { cents: number; p: number | null; q: number | null }[] }
        | { line: number; error: string };
      if ('error' in rec) return { line: rec.line, error: rec.error };
      const pitches = rec.pitches.map((x) => Object.freeze({
        cents: x.cents,
        ratio: x.p !== null && x.q !== null ? Object.freeze([x.p, x.q] as const) : null,
      }));
      return { scale: Object.freeze({ description: rec.description, pitches: Object.freeze(pitches) }) };
    },

    /** f2 of an interval above f1; an unknown id counts as "P5". */
    intervalHz(f1: number, intervalId: string, tuning: Tuning): number {
      const id = WasmCore.utf8(String(intervalId));
      const ptr = w.scratch('text-in', id.length);
      w.put(ptr, id);
      return abi.core_interval_hz(f1, ptr, id.length, tuning === 'just' ? 1 : 0);
    },

    tonePartials(f: number, timbre: Timbre): Peak[] {
      const out = w.scratch('partials', 6 * PEAK.size * 8);
      return getPeaks(out, abi.core_tone_partials(f, timbre === 'sine' ? 0 : 1, out));
    },

    /** A new list, ascending, coincident partials merged; the argument is left as it is. */
    mergePeaks(list: ArrayLike<Peak>): Peak[] {
      const n = list.length;
      const inPtr = putPeaks(list, 'merge-in');
      const out = w.scratch('merge-out', n * PEAK.size * 8);
      return getPeaks(out, abi.core_merge_peaks(inPtr, n, out));
    },

    roughness: (peaks: ArrayLike<Peak>): number => abi.core_roughness(putPeaks(peaks, 'peaks'), peaks.length),
    harmonyScore: (R: number, thWeighted: number, her: number): number => abi.core_harmony_score(R, thWeighted, her),
    harmonyBand: (s: number): HarmonyBand => tables.HARMONY_BANDS[abi.core_harmony_band(s)],
    harmonicEnergyRatio: (peaks: ArrayLike<Peak>): number =>
      abi.core_harmonic_energy_ratio(putPeaks(peaks, 'peaks'), peaks.length),
    weightedTenney: (peaks: ArrayLike<Peak>): number => abi.core_weighted_tenney(putPeaks(peaks, 'peaks'), peaks.length),

    /** Peaks of a decibel spectrum (one value per bin of width binHz), ascending by f. */
    pickPeaks(db: Float32Array | ArrayLike<number>, binHz: number, maxPeaks: number): Peak[] {
      const n = db.length;
      const max = Math.min(count(maxPeaks), n);  // never more peaks than bins
      const inPtr = w.scratch('db', n * 4);
      if (db instanceof Float32Array) w.put(inPtr, db);
      else w.f32.set(Float32Array.from(db), inPtr >> 2);
      const out = w.scratch('picked', max * PEAK.size * 8);
      return getPeaks(out, abi.core_pick_peaks(inPtr, n, binHz, max, out));
    },

    /**
     * The integrity record of a decoded buffer. A callable onRun receives
     * every flat-topped run (channel, first sample, length), channel by
     * channel in sample order; anything else is ignored.
     */
    integrityOf(buffer: Channels, onRun?: RunCallback | unknown): Integrity {
      const chans = channelsOf(buffer);
      const nch = chans.length;
      const ptrs: number[] = [];
      try {
        for (const ch of chans) {
          const p = w.alloc(ch.byteLength);
          ptrs.push(p);
          w.put(p, ch);
        }
        const table = w.scratch('integ-ptrs', nch * 8);
        const nums = w.scratch('integ-nums', INTEGRITY.size * 8);
        const u32 = w.u32;
        for (let c = 0; c < nch; c++) {
          u32[(table >> 2) + c] = ptrs[c];
          u32[(table >> 2) + nch + c] = chans[c].length;
        }
        const wantRuns = typeof onRun === 'function';
        const len = abi.core_integrity_of(table, table + nch * 4, nch, wantRuns ? 1 : 0, nums);
        const rec = JSON.parse(text(len)) as Integrity;
        const f64 = w.f64;
        rec.peakDb = f64[(nums >> 3) + INTEGRITY.at.peakDb];
        rec.corr = f64[(nums >> 3) + INTEGRITY.at.corr];
        if (wantRuns) {
          const k = abi.core_runs_count();
          const at = abi.core_runs_ptr() >> 3;
          const runs = w.f64.slice(at, at + RUN.size * k);
          for (let o = 0; o < runs.length; o += RUN.size) {
            (onRun as RunCallback)(runs[o + RUN.at.channel], runs[o + RUN.at.start], runs[o + RUN.at.length]);
          }
        }
        return rec;
      } finally {
        for (const p of ptrs) w.free(p);
      }
    },

    /** The sample rate a WAV or FLAC header declares; 0 when unknown. */
    rateOf(bytes: ArrayBuffer | ArrayBufferView): number {
      return this.probeRate(bytes, 0).rate;
    },

    /**
     * The same from a window of the file (its bytes from `offset` on): the
     * rate, or 0 and in `more` the offset the header goes on from (0 when
     * there is nothing more to read).
     */
    probeRate(bytes: ArrayBuffer | ArrayBufferView, offset: number): { rate: number; more: number } {
      const view = bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      const p = w.alloc(Math.max(1, view.byteLength));
      const more = w.scratch('rate-more', 8);
      try {
        w.put(p, view);
        const rate = abi.core_rate_of(p, view.byteLength, offset, more) >>> 0;
        return { rate, more: w.f64[more >> 3] };
      } finally {
        w.free(p);
      }
    },

    /**
     * What a file's first bytes say before decoding: its rate (as rateOf),
     * the step of its integer samples (0 for float or unknown), whether a WAV
     * or FLAC header was found, why it cannot be used ("" when no reason
     * is seen) and, for a PCM or float WAV, where its samples lie. `size` is
     * the whole file's length; `bytes` may be a prefix.
     */
    fileHeader(bytes: ArrayBuffer | ArrayBufferView, size: number): FileHeader {
      const view = bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      const p = w.alloc(Math.max(1, view.byteLength));
      try {
        w.put(p, view);
        return JSON.parse(text(abi.core_file_header(p, view.byteLength, size))) as FileHeader;
      } finally {
        w.free(p);
      }
    },

    /**
     * The FLAC metadata walk over a window of the file (its bytes from
     * `offset` on) from the block header at `at`: where the frames start, or
     * where to read on from (both 0: damaged).
     */
    flacWalk(bytes: ArrayBuffer | ArrayBufferView, offset: number, at: number): { framesAt: number; more: number } {
      const view = bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      const p = w.alloc(Math.max(1, view.byteLength));
      const out = w.scratch('flac-walk', 16);
      try {
        w.put(p, view);
        abi.core_flac_walk(p, view.byteLength, offset, at, out);
        return { framesAt: w.f64[out >> 3], more: w.f64[(out >> 3) + 1] };
      } finally {
        w.free(p);
      }
    },

    /** The first frame of `s` in a window of the file (its bytes from `offset` on) that a later header confirms; null when none. */
    flacFrame(bytes: ArrayBuffer | ArrayBufferView, offset: number, s: FlacStream): FlacFrame | null {
      const view = bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      const p = w.alloc(Math.max(1, view.byteLength));
      const io = w.scratch('flac-frame', 40);
      try {
        w.put(p, view);
        w.f64.set([s.minBlock, s.maxBlock, s.rate, s.channels, s.bits], io >> 3);
        if (!abi.core_flac_frame(p, view.byteLength, offset, io)) return null;
        return { at: w.f64[io >> 3], sample: w.f64[(io >> 3) + 1], block: w.f64[(io >> 3) + 2] };
      } finally {
        w.free(p);
      }
    },

    /** A plain Ogg Vorbis stream in the file's first bytes; null when the bytes hold none (or not all its headers). */
    oggVorbis(bytes: ArrayBuffer | ArrayBufferView): OggVorbis | null {
      const view = bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      const p = w.alloc(Math.max(1, view.byteLength));
      const out = w.scratch('ogg-vorbis', 32);
      try {
        w.put(p, view);
        if (!abi.core_ogg_vorbis(p, view.byteLength, out)) return null;
        const o = out >> 3;
        return { serial: w.f64[o], channels: w.f64[o + 1], rate: w.f64[o + 2], audioAt: w.f64[o + 3] };
      } finally {
        w.free(p);
      }
    },

    /**
     * A page of stream `serial` in a window of the file (its bytes from
     * `offset` on): the first whose CRC holds and which the stream's next
     * page follows, or with `last`, the stream's last page ending the
     * window; null when none.
     */
    oggPage(bytes: ArrayBuffer | ArrayBufferView, offset: number, serial: number, last = false): OggPage | null {
      const view = bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      const p = w.alloc(Math.max(1, view.byteLength));
      const out = w.scratch('ogg-page', 40);
      try {
        w.put(p, view);
        if (!abi.core_ogg_page(p, view.byteLength, offset, serial, last ? 1 : 0, out)) return null;
        const o = out >> 3;
        return { at: w.f64[o], bytes: w.f64[o + 1], granule: w.f64[o + 2], sequence: w.f64[o + 3], flags: w.f64[o + 4] };
      } finally {
        w.free(p);
      }
    },
  };
}

export type Core = ReturnType<typeof bindCore>;

export { loadCore, loadCoreSync, WasmCore, CoreAbort, AbiMismatch, LayoutMismatch, ABI_VERSION } from './loader';
