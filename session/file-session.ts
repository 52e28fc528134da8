// One loaded recording, from the pick to the scan's result. The session reads
// the file, decodes it for playing, decodes it again at the file's own rate
// for the clip check when the engine resampled it, keeps its integrity record
// and runs its one whole-track scan; it tells its followers (the transport,
// the track panel) each step, and they never call each other. The load
// number is the one guard against stale work: a step of an older load that
// finishes late is dropped.
//
//   load(file) ─► loading ─► header ─► decode ─► decoded ─► scan ─► result
//                     └─► failed                    └─► integrity (scan or check)
//
// A second recording (one to compare against) is a second session with its
// own followers; nothing here is shared between instances.

import type { FileHeader, Integrity } from '../binding/core';
import type { ClipWhy, ScanConstants, ScanMessage, ScanRequest, ScanStage, TrackResult } from '../binding/track';
import type { ChannelSupplier, RunPath, ScanRun } from '../scan/run';
import { recordFile, recordFormat } from './record_name';

/** What is known of a recording besides its samples. */
export interface RecordingInfo {
  /** The text the file row and the panel show ("take.wav · 3:07 · 44.1 kHz"). */
  label: string;
  /** The source file (absent for the example track and rendered buffers). */
  file?: File | null;
  /** The file's own sample rate in Hz (0 = unknown). */
  nativeRate: number;
  /** The header gave a rate (WAV, FLAC): the clip check can be exact. */
  lossless: boolean;
  /** One step of the file's integer samples (2^-15 for 16-bit), 0 for float or unknown. */
  step?: number;
  demo?: boolean;
}

/**
 * A recording the desktop handed to the window (`ondaleum FILE`): known by
 * name at once, its bytes read when the load asks for them.
 */
export interface HandedFile {
  name: string;
  read(): Promise<File>;
}

/** Why a load failed: no audio engine, the example could not render, or the file itself. */
export type FailKind = 'noAudio' | 'example' | 'file';

/** Why a decoded recording is not scanned. */
export type Refusal = 'empty' | 'long';

export type SessionEvent =
  /** A new load began; `example` when it is the example track being rendered. */
  | { type: 'loading'; id: number; name: string; file: File | null; example: boolean }
  | { type: 'decoded'; id: number; buffer: AudioBuffer; info: RecordingInfo }
  | { type: 'failed'; id: number; name: string; kind: FailKind; reason: string; error: unknown; example: boolean }
  /** The integrity record of `buffer`; it may come after a newer load began, when that load is still the example's rendering. */
  | { type: 'integrity'; id: number; buffer: AudioBuffer; integ: Integrity }
  | { type: 'refused'; id: number; why: Refusal; duration: number }
  | { type: 'redecoding'; id: number; rate: number }
  | { type: 'scanning'; id: number }
  | { type: 'progress'; id: number; stage: ScanStage; frac: number }
  | { type: 'result'; id: number; result: TrackResult }
  | { type: 'stopped'; id: number; message: string }
  | { type: 'playstate'; id: number; on: boolean }
  | { type: 'ended'; id: number };

export type Follower = (e: SessionEvent) => void;

/** What the session needs from the page; tests pass stand-ins. */
export interface SessionEnv {
  /** The audio engine that decodes for playing, created or resumed inside the user's gesture; null without one. */
  decoder(): BaseAudioContext | null;
  /** The header from the file's first bytes (`core.fileHeader`). */
  header(file: File): Promise<FileHeader>;
  /** The rate the header declares when the first bytes did not hold it; 0 when unknown. */
  headerRate(file: File): Promise<number>;
  /**
   * Decodes `file` for playing with `c` (or at the file's own rate, as its
   * header allows); null when `stale()` said a newer load took over first.
   */
  decode(c: BaseAudioContext, file: File, head: FileHeader, stale: () => boolean): Promise<AudioBuffer | null>;
  /** Starts a scan (scan/run.ts `runScan` over the page's worker and core). */
  run(req: ScanRequest, chansOf: ChannelSupplier, onMsg: (m: ScanMessage) => void, onPath: (p: RunPath) => void): ScanRun;
  scan: Readonly<ScanConstants>;
  /** Longest recording that is scanned, seconds. */
  cap: number;
  a4(): number;
  /** Decodes `file` at `rate` without resampling, keeping every channel; null when it cannot. */
  redecode(file: File, rate: number): Promise<AudioBuffer | null>;
  /** The example track rendered at `rate`. */
  demoBuffer(rate: number): Promise<AudioBuffer>;
  /** Copies of every channel of `buf` (never its own storage). */
  copyChannels(buf: AudioBuffer): Promise<Float32Array[]>;
  /** The integrity record of a whole buffer, checked away from the page's own module memory. */
  integrityOf(buf: AudioBuffer): Promise<Integrity>;
  /** The label of a decoded file. */
  label(name: string, duration: number, headerRate: number, bufferRate: number): string;
  /** The example's label at a rate. */
  exampleLabel(rate: number): string;
  setTimer(cb: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  warn(err: unknown): void;
  now(): number;
}

/** Without an integrity record from the scan by then, the session checks the file itself. */
export const INTEGRITY_BACKSTOP_MS = 10_000;

const WHY_FLAG: Readonly<Record<string, string>> = {
  lossy: 'lossy file: exact clip check unreliable',
  resampled: 'resampled: exact clip check unreliable',
};

/** One message as the session received it (the diagnostics' trace). */
export interface TraceEntry {
  id: number;
  type: ScanMessage['type'] | 'decoded';
  stage?: ScanStage;
  /** performance-clock time of receipt, ms. */
  t: number;
  /** The message belonged to an older load and was dropped. */
  stale?: boolean;
}

const EXAMPLE = 'Example track';

const copyInteg = (i: Integrity): Integrity => ({ ...i, flags: (i.flags ?? []).map((f) => ({ ...f })) });

/** A file refused for a reason the user can act on, worded as the command line words it. */
function refusal(reason: string): Error {
  return Object.assign(new Error(reason), { reason });
}

const reasonOf = (err: unknown): string => {
  const r = err && typeof err === 'object' ? (err as { reason?: unknown }).reason : undefined;
  return typeof r === 'string' ? r : '';
};

const messageOf = (err: unknown): string =>
  err instanceof Error && err.message ? err.message : String(err ?? '') || 'unknown error';

/** Names the recording on the page: the file's name, else the example's, else the label. */
const recordingNameOf = (info: RecordingInfo): string => info.file?.name || (info.demo ? EXAMPLE : info.label);

export function createFileSession(env: SessionEnv) {
  const followers: Follower[] = [];
  let id = 0;
  let buffer: AudioBuffer | null = null;
  let info: RecordingInfo | null = null;
  let integrity: Integrity | null = null;
  let integrityPending = false;
  /** The buffer whose own integrity check is running, so it runs once. */
  let checking: AudioBuffer | null = null;
  let result: TrackResult | null = null;
  let run: ScanRun | null = null;
  let backstop: unknown = null;
  let why: ClipWhy = '';
  let path: RunPath | null = null;
  const trace: TraceEntry[] = [];

  function tell(e: SessionEvent): void {
    for (const fn of followers.slice()) {
      try {
        fn(e);
      } catch (err) {
        env.warn(err);
      }
    }
  }

  function stopScan(): void {
    run?.cancel();
    run = null;
    stopBackstop();
  }

  function setIntegrity(load: number, buf: AudioBuffer, integ: Integrity): void {
    if (buf !== buffer) return;
    integrity = integ;
    integrityPending = false;
    tell({ type: 'integrity', id: load, buffer: buf, integ });
  }

  /** The scan will not bring the integrity of the loaded buffer: check it on its own. */
  function checkIntegrity(): void {
    const buf = buffer;
    if (!buf || !integrityPending || checking === buf) return;
    checking = buf;
    const load = id;
    stopBackstop();
    env.integrityOf(buf).then((integ) => setIntegrity(load, buf, integ), env.warn);
  }

  function stopBackstop(): void {
    if (backstop !== null) env.clearTimer(backstop);
    backstop = null;
  }

  /** Forgets the loaded recording at the start of a new load. */
  function unload(): void {
    stopScan();
    buffer = null;
    info = null;
    integrity = null;
    integrityPending = false;
    checking = null;
    result = null;
  }

  function onMessage(load: number, m: ScanMessage): void {
    const stale = m.id !== id || load !== id;
    trace.push({ id: load, type: m.type, stage: m.type === 'progress' ? m.stage : undefined, t: env.now(), stale });
    if (trace.length > 400) trace.splice(0, trace.length - 400);
    if (stale) return;
    switch (m.type) {
      case 'integrity': {
        stopBackstop();
        const copy = copyInteg(m.integ);
        const flag = WHY_FLAG[why];
        if (flag) copy.flags.push({ sev: 'info', text: flag });
        if (buffer) setIntegrity(load, buffer, copy);
        break;
      }
      case 'progress':
        tell({ type: 'progress', id: load, stage: m.stage, frac: m.frac });
        break;
      case 'done': {
        run = null;
        const r = m.r;
        r.why = why;
        r.integ = copyInteg(r.integ);
        result = r;
        tell({ type: 'result', id: load, result: r });
        break;
      }
      case 'error':
        run = null;
        checkIntegrity();
        result = null;
        tell({ type: 'stopped', id: load, message: m.message });
        break;
    }
  }

  async function startScan(load: number): Promise<void> {
    const b = buffer;
    const inf = info;
    if (!b || !inf) return;
    let src: AudioBuffer | null = b;
    let exact = inf.lossless === true;
    why = exact ? '' : 'lossy';
    // A decoder resamples to the engine's rate, and resampling smooths flat
    // tops away: the clip check needs the samples at the file's own rate.
    if (exact && inf.nativeRate > 0 && inf.file && Math.abs(inf.nativeRate - b.sampleRate) > 0.5) {
      tell({ type: 'redecoding', id: load, rate: inf.nativeRate });
      let fresh: AudioBuffer | null = null;
      try {
        fresh = await env.redecode(inf.file, inf.nativeRate);
      } catch (err) {
        env.warn(err);
      }
      if (load !== id) return;
      if (fresh && fresh.length > 0) {
        src = fresh;
      } else {
        exact = false;
        why = 'resampled';
      }
      tell({ type: 'scanning', id: load });
    }
    const req: ScanRequest = {
      type: 'scan', id: load, rate: src.sampleRate, a4: env.a4(), lossless: exact, step: exact ? inf.step ?? 0 : 0, ...env.scan,
      label: inf.label, why, file: recordFile(inf), format: recordFormat(inf),
    };
    const chansOf = (): Promise<Float32Array[]> => {
      const s = src;
      src = null; // the re-decoded copy is not kept past the copy
      if (!s) return Promise.reject(new Error('the channels were already handed over'));
      return env.copyChannels(s);
    };
    path = null;
    run = env.run(req, chansOf, (m) => onMessage(load, m), (p) => { if (load === id) path = p; });
    backstop = env.setTimer(() => {
      backstop = null;
      if (load === id) checkIntegrity();
    }, INTEGRITY_BACKSTOP_MS);
  }

  function startFailed(load: number, err: unknown): void {
    env.warn(err);
    if (load !== id) return;
    checkIntegrity();
    stopScan();
    result = null;
    tell({ type: 'stopped', id: load, message: messageOf(err) });
  }

  /**
   * Makes `buf` the loaded recording and scans it; true when a scan started
   * (false: refused, or a newer load began meanwhile).
   */
  function install(load: number, buf: AudioBuffer, inf: RecordingInfo): boolean {
    if (load !== id) return false;
    unload();
    buffer = buf;
    info = inf;
    integrityPending = true;
    why = '';
    trace.push({ id: load, type: 'decoded', t: env.now() });
    tell({ type: 'decoded', id: load, buffer: buf, info: inf });
    if (load !== id) return false; // a follower began another load
    const refused: Refusal | null = !buf || !(buf.length > 0) || !(buf.duration > 0) ? 'empty'
      : buf.duration > env.cap ? 'long' : null;
    if (refused) {
      tell({ type: 'refused', id: load, why: refused, duration: buf.duration });
      checkIntegrity();
      return false;
    }
    tell({ type: 'scanning', id: load });
    try {
      startScan(load).catch((err) => startFailed(load, err));
    } catch (err) {
      startFailed(load, err);
    }
    return true;
  }

  function begin(name: string, file: File | null, example = false): number {
    // The example renders while the loaded recording stays: it keeps playing
    // and still gets its integrity record, from its own check.
    if (example) {
      const waiting = run !== null && integrityPending;
      stopScan();
      if (waiting) checkIntegrity();
    } else {
      unload();
    }
    id += 1;
    tell({ type: 'loading', id, name, file, example });
    return id;
  }

  function fail(load: number, name: string, kind: FailKind, err: unknown, example = false): void {
    env.warn(err);
    if (load !== id) return; // a newer load owns the followers
    // A failed example leaves the loaded recording as it was.
    if (!example) unload();
    tell({ type: 'failed', id: load, name, kind, reason: reasonOf(err), error: err, example });
  }

  /** Reads, checks and decodes a picked, dropped or handed file. */
  async function load(given: File | HandedFile): Promise<void> {
    const handed = !(given instanceof File) && typeof (given as HandedFile).read === 'function' ? given as HandedFile : null;
    let file = handed ? null : given as File;
    const name = given.name || 'audio file';
    const load = begin(name, file);
    let buf: AudioBuffer | null;
    let headerRate = 0;
    let step = 0;
    try {
      const c = env.decoder();
      if (!c) throw Object.assign(new Error('this platform has no audio engine'), { noAudio: true });
      if (!file && handed) file = await handed.read();
      if (!file) throw new Error('no file');
      const head = await env.header(file);
      headerRate = head.rate || await env.headerRate(file);
      step = head.step;
      // The engine plays a truncated WAV as if it were whole; the command
      // line refuses it, and so does the window, with the same words.
      if (head.problem) throw refusal(head.problem);
      if (load !== id) return;
      try {
        buf = await env.decode(c, file, head, () => load !== id);
      } catch {
        throw refusal(head.recognised ? 'the audio engine could not decode its samples' : 'not a recognised audio format');
      }
    } catch (err) {
      const noAudio = !!err && typeof err === 'object' && (err as { noAudio?: unknown }).noAudio === true;
      fail(load, name, noAudio ? 'noAudio' : 'file', err);
      return;
    }
    if (load !== id || !buf) return;
    const label = env.label(name, buf.duration, headerRate, buf.sampleRate);
    install(load, buf, { label, file, nativeRate: headerRate, lossless: headerRate > 0, step });
  }

  /** Renders the example track at the engine's rate and loads it like a file. */
  function loadExample(): void {
    let c: BaseAudioContext | null = null;
    try {
      c = env.decoder();
    } catch (err) {
      env.warn(err);
    }
    if (!c) {
      // Nothing is loaded instead: the recording there stays, and so does its scan.
      tell({ type: 'failed', id, name: EXAMPLE, kind: 'noAudio', reason: '', error: null, example: true });
      return;
    }
    const load = begin(EXAMPLE, null, true);
    const rate = c.sampleRate;
    let rendering: Promise<AudioBuffer>;
    try {
      rendering = env.demoBuffer(rate);
    } catch (err) {
      fail(load, EXAMPLE, 'example', err, true);
      return;
    }
    rendering.then((b) => {
      if (load !== id) return; // a file picked meanwhile wins
      const label = env.exampleLabel(rate);
      install(load, b, { label, demo: true, lossless: true, nativeRate: rate });
    }, (err) => fail(load, EXAMPLE, 'example', err, true));
  }

  return {
    /** Loads a file the user picked or dropped, or one the desktop handed over. */
    load: (file: File | HandedFile): void => { load(file).catch(env.warn); },
    loadExample,
    /** Loads a buffer made in the page as the recording; true when its scan started. */
    useBuffer: (buf: AudioBuffer, inf: RecordingInfo): boolean => {
      unload();
      id += 1;
      return install(id, buf, { ...inf, label: inf.label || 'Audio' });
    },
    /** The loaded recording's playback started, was seeked (true) or stopped (false). */
    playstate: (on: boolean): void => tell({ type: 'playstate', id, on }),
    /** Playback of `buf` reached its natural end. */
    ended: (buf: AudioBuffer): void => { if (buf === buffer) tell({ type: 'ended', id }); },
    /** Follows every step from now on; returns the function that stops it. */
    follow(fn: Follower): () => void {
      followers.push(fn);
      return () => {
        const i = followers.indexOf(fn);
        if (i >= 0) followers.splice(i, 1);
      };
    },
    /** The number of the latest load; it grows with each. */
    loadNumber: (): number => id,
    buffer: (): AudioBuffer | null => buffer,
    info: (): RecordingInfo | null => info,
    /** The loaded recording's name ('' without one). */
    name: (): string => (buffer && info ? recordingNameOf(info) : ''),
    integrity: (): Integrity | null => integrity,
    integrityPending: (): boolean => integrityPending,
    result: (): TrackResult | null => result,
    /** Where the current load's scan runs (null before it starts). */
    path: (): RunPath | null => path,
    /** The scan messages received lately, oldest first. */
    trace: (): TraceEntry[] => trace.slice(),
  };
}

export type FileSession = ReturnType<typeof createFileSession>;

