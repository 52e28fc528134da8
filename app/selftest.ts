// The self-test's runner: each known signal is handed to the file
// transport as a WAV file, exactly as a picked file is (decoder, resampler,
// track scan), played through the analyser until the live analysis has
// settled, and what the lab then shows is judged by the core.
//
//   core: case i ─► WAV bytes at the other common rate ─► File
//   transport.loadFile ─► decodeAudioData (resampled to the context) ─► track scan
//   transport.startFile ─► analyser ─► live analysis ─► S
//   at settleAt s: seek (the live analysis starts afresh)
//   at readAt s: S + scan result ─► core judge ─► rows
//
// One run at a time. The user's file and source are noted first and put
// back at the end; a run the user interrupts (another file, another
// source) stops and leaves their choice in place.

import type { SelfTest, SelfTestMeasured, SelfTestRow } from '../binding/selftest';
import type { TrackResult } from '../binding/track';
import type { PanelInfo } from '../panel/contract';
import type { State } from '../base/state';

/** What the runner drives; the page passes the real parts, tests stand-ins. */
export interface SelfTestHost {
  S: Readonly<State>;
  core: SelfTest;
  /** The running audio context, created inside the click; null without audio. */
  audio(): { sampleRate: number } | null;
  binHz(): number;
  loadFile(file: File): void;
  /** The loaded recording's name ('' without one). */
  fileName(): string;
  loaded(): { buf: AudioBuffer; info: PanelInfo } | null;
  useBuffer(buf: AudioBuffer, label: string, info: PanelInfo): void;
  startFile(): void;
  seek(t: number): void;
  stopFile(): void;
  position(): number;
  heard(): boolean;
  scanState(): string;
  scanResult(): TrackResult | null;
  setSource(src: string): void;
  sleep(ms: number): Promise<void>;
}

export interface CaseResult {
  index: number;
  name: string;
  rows: SelfTestRow[];
  pass: boolean;
}

export interface RunOptions {
  /** Cases to run (all by default). */
  only?: number[];
  /** Moves every expected frequency, to show that a wrong expectation fails. */
  shiftCents?: number;
  onCase?(c: CaseResult): void;
  onStatus?(text: string): void;
}

export interface RunOutcome {
  cases: CaseResult[];
  /** The core's summary, or why the run stopped. */
  summary: string;
  /** What became of the user's file and source. */
  restored: string;
  contextRate: number;
  fileRate: number;
  finished: boolean;
}

export const SELF_TEST_TEXT = {
  noAudio: 'The self-test needs the audio engine, and this platform has none.',
  busy: 'A self-test is already running.',
  cancelled: 'Cancelled.',
  interrupted: 'Stopped: another file or source was chosen during the test.',
  failed: (name: string, why: string) => `Stopped at “${name}”: ${why}`,
  running: (k: number, n: number, name: string) => `Case ${k} of ${n}: ${name}…`,
  reloaded: (label: string) => `Your file “${label}” is loaded again, from the start.`,
  leftLoaded: 'No file was loaded before the test: its last signal stays loaded as the file.',
  kept: 'The file you chose during the test stays loaded.',
  sourceKept: ' The source you chose during the test stays.',
  source: (tones: boolean) => (tones ? ' The Interval Lab is the source again.' : ''),
  liveStopped: ' The live input was stopped for the test: choose “Live input” to listen again.',
} as const;

/** Test files are written at the other common rate, so decoding must resample. */
export function fileRateFor(contextRate: number): number {
  return Math.abs(contextRate - 48000) < 1 ? 44100 : 48000;
}

class Stop extends Error {}

const TEST_FILE = /^self-test-\d+\.wav$/;
const isTestFile = (name: string): boolean => TEST_FILE.test(name);

const WAIT_MS = 20_000;
const POLL_MS = 50;

export function createSelfTestRunner(h: SelfTestHost) {
  let running = false;
  let cancelled = false;

  async function until(ok: () => boolean, stillOurs: () => boolean, what: string): Promise<void> {
    for (let waited = 0; !ok(); waited += POLL_MS) {
      if (cancelled) throw new Stop(SELF_TEST_TEXT.cancelled);
      if (!stillOurs()) throw new Stop(SELF_TEST_TEXT.interrupted);
      if (waited > WAIT_MS) throw new Error(`no ${what} after ${WAIT_MS / 1000} s`);
      await h.sleep(POLL_MS);
    }
  }

  function measured(r: TrackResult | null): SelfTestMeasured {
    const S = h.S;
    const heard = h.heard();
    return {
      sound: heard,
      pcs: heard ? S.pcs.map((p) => p.pc) : [],
      f1: heard ? S.f1 : 0,
      f2: heard ? S.f2 : 0,
      ratio: heard && S.ratio ? { p: S.ratio.p, q: S.ratio.q } : null,
      beatHz: heard ? S.beatHz : 0,
      harmony: heard ? S.harmony : 0,
      peakDb: r?.integ.peakDb ?? -180,
      level: r?.integ.level ?? '',
      flags: r ? r.integ.flags.map((f) => f.text) : [],
      insight: r?.insight.label ?? '',
    };
  }

  async function runCase(i: number, k: number, n: number, o: RunOptions, fileRate: number): Promise<CaseResult> {
    const name = h.core.name(i);
    o.onStatus?.(SELF_TEST_TEXT.running(k, n, name));
    const binHz = h.binHz();
    const bytes = h.core.wav(i, fileRate, binHz);
    const file = new File([bytes as Uint8Array<ArrayBuffer>], `self-test-${i + 1}.wav`, { type: 'audio/wav' });
    h.loadFile(file);
    const ours = (): boolean => h.fileName() === file.name && h.S.source === 'file';
    await until(() => h.fileName() === file.name && h.loaded() !== null, () => true, 'decoded file');
    h.startFile();
    // The analyser and the live analysis's smoothing still hold the case
    // before for a moment: once the analyser's window holds only this one,
    // a seek starts the live analysis afresh.
    const settleAt = h.core.settleAt();
    await until(() => h.position() >= settleAt, ours, 'playback');
    h.seek(h.position());
    const readAt = h.core.readAt();
    await until(() => h.position() >= readAt && h.scanState() !== 'scanning' && h.scanState() !== 'decoding', ours, 'measurement');
    const m = measured(h.scanState() === 'ready' ? h.scanResult() : null);
    h.stopFile();
    const rows = h.core.judge(i, m, binHz, h.S.a4, o.shiftCents ?? 0);
    const c = { index: i, name, rows, pass: rows.length > 0 && rows.every((r) => r.pass) };
    o.onCase?.(c);
    return c;
  }

  async function run(o: RunOptions = {}): Promise<RunOutcome> {
    const out: RunOutcome = { cases: [], summary: '', restored: '', contextRate: 0, fileRate: 0, finished: false };
    if (running) return { ...out, summary: SELF_TEST_TEXT.busy };
    const ac = h.audio();
    if (!ac) return { ...out, summary: SELF_TEST_TEXT.noAudio };
    running = true;
    cancelled = false;
    out.contextRate = ac.sampleRate;
    out.fileRate = fileRateFor(ac.sampleRate);
    // A signal an earlier run left loaded is not the user's file.
    const before = isTestFile(h.fileName()) ? null : h.loaded();
    const beforeName = h.fileName();
    const source = h.S.source;
    const all = Array.from({ length: h.core.count() }, (_, i) => i);
    const list = (o.only ?? all).filter((i) => i >= 0 && i < all.length);
    let interrupted = false;
    try {
      for (let k = 0; k < list.length; k++) out.cases.push(await runCase(list[k], k + 1, list.length, o, out.fileRate));
      out.summary = h.core.summary(out.cases.filter((c) => c.pass).length, out.cases.length);
      out.finished = true;
    } catch (err) {
      interrupted = err instanceof Stop && err.message === SELF_TEST_TEXT.interrupted;
      const why = err instanceof Error ? err.message : String(err);
      out.summary = err instanceof Stop ? why : SELF_TEST_TEXT.failed(h.core.name(list[out.cases.length] ?? 0), why);
    } finally {
      running = false;
    }
    // A file the user picked meanwhile stays; a source they chose stays too,
    // but their earlier file still comes back.
    if (interrupted && !isTestFile(h.fileName())) {
      out.restored = SELF_TEST_TEXT.kept;
      return out;
    }
    h.stopFile();
    if (before) {
      h.useBuffer(before.buf, before.info.label || beforeName, before.info);
      out.restored = SELF_TEST_TEXT.reloaded(before.info.label || beforeName);
    } else {
      out.restored = SELF_TEST_TEXT.leftLoaded;
    }
    if (interrupted) {
      out.restored += SELF_TEST_TEXT.sourceKept;
    } else if (source === 'live') {
      // Opening the input device again is the user's decision, not the test's.
      out.restored += SELF_TEST_TEXT.liveStopped;
    } else if (source !== 'file') {
      h.setSource(source);
      out.restored += SELF_TEST_TEXT.source(true);
    }
    return out;
  }

  return {
    run,
    cancel: (): void => { cancelled = running; },
    running: (): boolean => running,
  };
}

export type SelfTestRunner = ReturnType<typeof createSelfTestRunner>;
