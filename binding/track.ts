// Typed facade over the whole-track scan in core.wasm, and the one driver
// of the scan. `scanSteps` is a generator over a scan request: it copies the
// channels in, advances the scan from point to point and, with its clock,
// decides where to pause and when to report progress. Each step is a
// message ("integrity", "progress", "done" or "error") with the list of
// buffers that may be moved to another thread, or a bare pause point. A
// worker runs it to the end; the page thread runs it in slices (see
// scan/driver.ts). Every pointer stays inside this file; the result's
// arrays are fresh copies the caller owns and may transfer.

import { WasmCore } from './loader';
import type { Integrity } from './core';
import type { ResultWords } from './track_words';

export type { ResultWords } from './track_words';

/** Frame size, spectrogram rows and band (Hz), outline bins. */
export interface ScanConstants { N: number; rows: number; fmin: number; fmax: number; envBins: number }

/** Samples per channel copied into the module between two pause points. */
const COPY_STRETCH = 1 << 18;
/** Pause points closer than this (ms) are passed unless forced. */
const PAUSE_MS = 4;
/** Progress messages closer than this (ms) are left out; the first comes at once. */
const PROGRESS_MS = 100;

type PaceDecision = 'continue' | 'pause' | 'progress';

/**
 * Where the scan pauses: at a point no closer than PAUSE_MS to the last
 * pause, or at a forced point; there it reports progress unless the point is
 * quiet (before the integrity record is out) or the last report is closer
 * than PROGRESS_MS.
 */
function createPacer(startMs: number) {
  let lastPause = startMs;
  let lastProgress = 0;
  let progressed = false;
  return {
    at(point: { forced: boolean; quiet: boolean }, nowMs: number): PaceDecision {
      if (!point.forced && nowMs - lastPause < PAUSE_MS) return 'continue';
      lastPause = nowMs;
      if (point.quiet) return 'pause';
      if (progressed && nowMs - lastProgress < PROGRESS_MS) return 'pause';
      progressed = true;
      lastProgress = nowMs;
      return 'progress';
    },
  };
}

export interface ScanRequest {
  type?: 'scan';
  id?: number;
  rate: number;
  a4?: number;
  lossless?: boolean;
  /** One step of the source's integer samples (2^-15 for 16-bit), 0 for float or unknown. */
  step?: number;
  N?: number;
  rows?: number;
  fmin?: number;
  fmax?: number;
  envBins?: number;
  /** The track's name, as the words of the result give it ("" for "Your track"). */
  label?: string;
  /** Why the clip check is not exact: "" (it is), "lossy" or "resampled". */
  why?: ClipWhy;
  /** The file's name and format, as the saved record names them. */
  file?: string;
  format?: string;
  /** Channel samples, all of one length. Copied into the module at the start. */
  chans?: Float32Array[];
}

export type ClipWhy = '' | 'lossy' | 'resampled';

/** The result as files: the JSON Lines record `ondaleum analyze` prints for the file, and the table as CSV. */
export interface ResultFiles {
  record: string;
  table: string;
  /** The recording as one side of a comparison (binding/compare.ts). */
  side: string;
}

export type ScanStage = 'mix' | 'frames' | 'summary';

export interface ClipRange { start: number; end: number; runs: number; longest: number }

export interface Section {
  start: number;
  /** Whole second, or the duration for the last section. */
  end: number;
  /** NaN for a section without a scored frame. */
  harmony: number;
  pcs: number[];
  pf: Float32Array;
  f: Float32Array;
  a: Float32Array;
}

/** One entry per second (pitch-class arrays: four per second). NaN = not scored. */
export interface SecondRecord {
  harmony: Float32Array;
  rough: Float32Array;
  rmsDb: Float32Array;
  pc: Int8Array;
  pf: Float32Array;
  pw: Float32Array;
  rLo: Float32Array;
  rHi: Float32Array;
  rShare: Float32Array;
  clip: Uint32Array;
  run: Uint16Array;
}

export interface TimeShares { low: number; balanced: number; high: number; silent: number; unavailable: number }

/** The whole-track summary of the energy accumulator. */
export interface TrackSummary {
  score: number | null;
  label: string;
  arousal: string;
  emotions: string[];
  reason: string;
  silent: boolean;
  soundingSeconds: number;
  harmonyScore: number | null;
  harmonyCoverage: number;
  timeShares: TimeShares;
  features: { rmsDb: number | null; centroidHz: number; bassPercent: number; flux: number };
}

export interface TrackResult {
  rate: number;
  hop: number;
  N: number;
  frames: number;
  duration: number;
  T: number;
  a4: number;
  lossless: boolean;
  channels: number;
  monoLoss: number;
  integ: Integrity;
  insight: TrackSummary;
  env: { lo: Float32Array; hi: Float32Array };
  clips: { at: Float64Array; len: Uint32Array; ch: Uint8Array; truncated: boolean; ranges: ClipRange[] };
  sec: SecondRecord;
  sections: Section[];
  spec: { rows: number; cols: number; fpc: number; fmin: number; fmax: number; u8: Uint8Array; hiU8: number; span: number };
  ms: number;
  /** Every text the panel shows for this result, worded by the core. */
  words: ResultWords;
  /** What a user may save of it. */
  files: ResultFiles;
  /** Added by the panel on receipt. */
  why?: string;
}

export type ScanMessage =
  | { type: 'integrity'; id: number; integ: Integrity }
  | { type: 'progress'; id: number; stage: ScanStage; frac: number }
  | { type: 'done'; id: number; r: TrackResult }
  | { type: 'error'; id?: number; message: string };

/** A message with the buffers to move along with it, or a bare pause point. */
export type ScanStep = { message: ScanMessage; transfer: ArrayBuffer[] } | { pause: true };

interface TrackAbi {
  tg_scan_constants(out: number): void;
  tg_scan_new(id: number, rate: number, a4: number, lossless: number, step: number, N: number, rows: number, fmin: number,
    fmax: number, envBins: number, nch: number, length: number): number;
  tg_scan_channel(h: number, c: number): number;
  tg_scan_advance(h: number): number;
  tg_scan_stage(h: number): number;
  tg_scan_frac(h: number): number;
  tg_scan_error(h: number): number;
  tg_scan_integrity_json(h: number): number;
  tg_scan_result_json(h: number, ms: number): number;
  tg_scan_words_json(h: number, why: number, label: number, labelLength: number): number;
  tg_scan_record_json(h: number, file: number, fileLength: number, format: number, formatLength: number, why: number): number;
  tg_scan_table_csv(h: number): number;
  tg_scan_side(h: number, file: number, fileLength: number, format: number, formatLength: number, why: number): number;
  tg_scan_array(h: number, id: number): number;
  tg_scan_array_count(h: number, id: number): number;
  tg_scan_free(h: number): void;
}

const STAGES: readonly ScanStage[] = ['mix', 'frames', 'summary'];

/** The result's arrays, each read by its id in the module (binding/records.hpp, TrackArray). */
const ARRAYS = ['envLo', 'envHi', 'clipsAt', 'clipsLen', 'clipsCh', 'harmony', 'rough', 'rmsDb', 'pc', 'pf', 'pw', 'rLo',
  'rHi', 'rShare', 'clip', 'run', 'spec'] as const;
type Arr = typeof ARRAYS[number];

// Non-finite numbers cross JSON as these strings.
const revive = (_k: string, v: unknown): unknown =>
  v === 'NaN' ? NaN : v === 'Infinity' ? Infinity : v === '-Infinity' ? -Infinity : v;

const num = (v: unknown, fallback: number): number => (typeof v === 'number' && !Number.isNaN(v) ? v : fallback);

const defaultNow = (): number => (typeof performance !== 'undefined' ? performance.now() : Date.now());

/** Binds the scan to one loaded module; `now` is the clock in ms (injectable for tests). */
export function bindTrack(w: WasmCore, now: () => number = defaultNow) {
  const abi = w.exports as unknown as TrackAbi;
  const json = (len: number): any => JSON.parse(w.textOut(len), revive);
  const arrayId = w.layout('TrackArray', ARRAYS).at;
  const stageCode = w.layout('ScanStage', STAGES).at;
  const stageOf = (code: number): ScanStage => STAGES.find((s) => stageCode[s] === code) ?? 'mix';
  const WHY = w.codes<ClipWhy>('ClipWhy', { '': 'none', lossy: 'lossy', resampled: 'resampled' });

  const K = w.layout('ScanConstants', ['N', 'rows', 'fmin', 'fmax', 'envBins', 'cap', 'maxRun']);
  const at = w.scratch('tg-constants', K.size * 8);
  abi.tg_scan_constants(at);
  const k = (name: keyof typeof K.at): number => w.f64[(at >> 3) + K.at[name]];
  const [N, rows, fmin, fmax, envBins, cap, maxRun] = [k('N'), k('rows'), k('fmin'), k('fmax'), k('envBins'), k('cap'), k('maxRun')];
  /** The default request: frame size, spectrogram rows and band (Hz), outline bins. */
  const SCAN_DEFAULTS: Readonly<ScanConstants> = Object.freeze({ N, rows, fmin, fmax, envBins });
  /** Longest file that is scanned, seconds. */
  const MAX_SECONDS = cap;
  /** Clipped runs kept individually. */
  const MAXRUN = maxRun;

  const copy = <T extends ArrayBufferView>(
    h: number,
    id: Arr,
    make: (buf: ArrayBuffer, ptr: number, n: number) => T,
  ): T => {
    const n = abi.tg_scan_array_count(h, arrayId[id]);
    const ptr = abi.tg_scan_array(h, arrayId[id]);
    return make(w.u8.buffer as ArrayBuffer, ptr, n);
  };
  const f32 = (h: number, id: Arr) => copy(h, id, (b, p, n) => new Float32Array(b, p, n).slice());
  const f64 = (h: number, id: Arr) => copy(h, id, (b, p, n) => new Float64Array(b, p, n).slice());
  const u32 = (h: number, id: Arr) => copy(h, id, (b, p, n) => new Uint32Array(b, p, n).slice());
  const u16 = (h: number, id: Arr) => copy(h, id, (b, p, n) => new Uint16Array(b, p, n).slice());
  const u8 = (h: number, id: Arr) => copy(h, id, (b, p, n) => new Uint8Array(b, p, n).slice());
  const i8 = (h: number, id: Arr) => copy(h, id, (b, p, n) => new Int8Array(b, p, n).slice());

  // After the result's JSON: that call sets the time the words give.
  function words(h: number, q: ScanRequest): ResultWords {
    const label = WasmCore.utf8(typeof q.label === 'string' ? q.label : '');
    const ptr = w.scratch('tg-label', label.length);
    w.put(ptr, label);
    return json(abi.tg_scan_words_json(h, WHY.code(q.why, ''), ptr, label.length));
  }

  /** The file's name and format in the module, and why its clip check was not exact, as the record's calls take them. */
  function fileFacts(q: ScanRequest): [number, number, number, number, number] {
    const name = WasmCore.utf8(typeof q.file === 'string' ? q.file : '');
    const format = WasmCore.utf8(typeof q.format === 'string' ? q.format : '');
    const at = w.scratch('tg-file', name.length + format.length);
    w.put(at, name);
    w.put(at + name.length, format);
    const why = WHY.code(q.why, '');
    return [at, name.length, at + name.length, format.length, why];
  }

  /** The files a user may save: the command line's record of this file, and the table. */
  /** The record `ondaleum analyze` prints for this file, as one line. */
  function fileRecord(h: number, q: ScanRequest): string {
    // The call first: it replaces the text the pointer then points at.
    const recordLength = abi.tg_scan_record_json(h, ...fileFacts(q));
    return `${w.textOut(recordLength)}\n`;
  }

  /** The recording as one side of a comparison, with the same record as fileRecord(). */
  function fileSide(h: number, q: ScanRequest): string {
    return w.textOut(abi.tg_scan_side(h, ...fileFacts(q)));
  }

  /** The per-second table as CSV. */
  function fileTable(h: number): string {
    // The call first: it replaces the text the pointer then points at.
    const tableLength = abi.tg_scan_table_csv(h);
    return w.textOut(tableLength);
  }

  function result(h: number, ms: number): { r: TrackResult; transfer: ArrayBuffer[] } {
    const o = json(abi.tg_scan_result_json(h, ms));
    const sections: Section[] = o.sections.map((s: any) => ({
      start: s.start,
      end: s.end,
      harmony: s.harmony,
      pcs: s.pcs,
      pf: Float32Array.from(s.pf),
      f: Float32Array.from(s.f),
      a: Float32Array.from(s.a),
    }));
    const r: TrackResult = {
      rate: o.rate, hop: o.hop, N: o.N, frames: o.frames, duration: o.duration, T: o.T, a4: o.a4,
      lossless: o.lossless, channels: o.channels, monoLoss: o.monoLoss, integ: o.integ, insight: o.insight,
      env: { lo: f32(h, 'envLo'), hi: f32(h, 'envHi') },
      clips: {
        at: f64(h, 'clipsAt'), len: u32(h, 'clipsLen'), ch: u8(h, 'clipsCh'),
        truncated: o.truncated, ranges: o.ranges,
      },
      sec: {
        harmony: f32(h, 'harmony'), rough: f32(h, 'rough'), rmsDb: f32(h, 'rmsDb'), pc: i8(h, 'pc'),
        pf: f32(h, 'pf'), pw: f32(h, 'pw'), rLo: f32(h, 'rLo'), rHi: f32(h, 'rHi'),
        rShare: f32(h, 'rShare'), clip: u32(h, 'clip'), run: u16(h, 'run'),
      },
      sections,
      spec: { ...o.spec, u8: u8(h, 'spec') },
      ms: o.ms,
      // Filled in by the scan after pause points of their own.
      words: undefined as unknown as ResultWords,
      files: { record: '', table: '', side: '' },
    };
    const transfer: ArrayBuffer[] = [
      r.env.lo, r.env.hi, r.clips.at, r.clips.len, r.clips.ch, ...Object.values(r.sec), r.spec.u8,
      ...sections.flatMap((s) => [s.pf, s.f, s.a]),
    ].map((a: ArrayBufferView) => a.buffer as ArrayBuffer);
    return { r, transfer };
  }

  /**
   * The scan of one request. Channels are copied into the module in the
   * generator's first steps, a stretch at a time with pause points between
   * (the request's arrays must not change until the "integrity" message);
   * they are not modified.
   */
  function* scanSteps(q: ScanRequest): Generator<ScanStep, void, void> {
    const id = num(q.id, 0);
    const chans = q.chans ?? [];
    let length = chans.length > 0 ? chans[0].length : 0;
    for (const c of chans) length = Math.min(length, c.length);
    const h = abi.tg_scan_new(id, num(q.rate, NaN), num(q.a4, 440), q.lossless ? 1 : 0, q.lossless ? num(q.step, 0) : 0, num(q.N, SCAN_DEFAULTS.N),
      num(q.rows, SCAN_DEFAULTS.rows), num(q.fmin, SCAN_DEFAULTS.fmin), num(q.fmax, SCAN_DEFAULTS.fmax),
      num(q.envBins, SCAN_DEFAULTS.envBins), chans.length, length);
    if (!h) throw new RangeError('core.wasm: cannot hold the channels for the scan');
    const start = now();
    const pacer = createPacer(start);
    try {
      // Ten minutes of stereo take milliseconds to copy: on the page
      // thread that must not be one unbroken step.
      const at = chans.map((_, i) => abi.tg_scan_channel(h, i) >> 2);
      let slice = now();
      for (let s = 0; s < length; s += COPY_STRETCH) {
        const e = Math.min(length, s + COPY_STRETCH);
        chans.forEach((c, i) => w.f32.set(c.subarray(s, e), at[i] + s));
        if (e < length && now() - slice >= PAUSE_MS) {
          yield { pause: true };
          slice = now();
        }
      }
      for (;;) {
        const code = abi.tg_scan_advance(h);
        if (code & 2) {
          yield { message: { type: 'integrity', id, integ: json(abi.tg_scan_integrity_json(h)) }, transfer: [] };
        }
        if (!(code & 1)) {
          const errLen = abi.tg_scan_error(h);
          const err = w.textOut(errLen);
          if (err) {
            yield { message: { type: 'error', id, message: err }, transfer: [] };
            return;
          }
          // The result, its words, its record and its table are each a few
          // milliseconds for a long track: pause points between them keep
          // the page thread's slices short.
          const { r, transfer } = result(h, now() - start);
          yield { pause: true };
          r.words = words(h, q);
          yield { pause: true };
          const record = fileRecord(h, q);
          yield { pause: true };
          const table = fileTable(h);
          yield { pause: true };
          r.files = { record, table, side: fileSide(h, q) };
          yield { message: { type: 'done', id, r }, transfer };
          return;
        }
        const pace = pacer.at({ forced: (code & 4) !== 0, quiet: (code & 8) !== 0 }, now());
        if (pace === 'pause') {
          yield { pause: true };
        } else if (pace === 'progress') {
          const stage = stageOf(abi.tg_scan_stage(h));
          yield { message: { type: 'progress', id, stage, frac: abi.tg_scan_frac(h) }, transfer: [] };
        }
      }
    } finally {
      abi.tg_scan_free(h);
    }
  }

  return { SCAN_DEFAULTS, MAX_SECONDS, MAXRUN, scanSteps };
}
