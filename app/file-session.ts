// The page's file session: the session over the page's audio engine, its
// core and its workers. The scan runs on a worker of its own (or in
// page-thread slices); a recording that is not scanned has its integrity
// checked on a worker that is ended afterwards, so a long file never passes
// through the page's own module memory, which would keep that size for good.

import type { Core, Integrity } from '../binding/core';
import { bindTrack } from '../binding/track';
import { bindTrackText } from '../binding/track_text';
import { createLogger } from '../base/log';
import { coreModule } from '../base/wasm';
import { runScan, type IntegrityCheck, type RunEnv, type WorkerLike } from '../scan/run';
import { copyChannels, taskScheduler } from '../scan/tasks';
import { startScanWorker } from '../scan/worker-source';
import { createFileSession, type SessionEnv } from '../session/file-session';
import type { Audio } from './audio';
import type { AppContext } from './context';
import { HEADER_WINDOW, headerRate } from './header-rate';
import { decodeInPieces, inPieces } from './decode-pieces';
import { decodeFlacInPieces, flacInPieces } from './flac-pieces';
import { decodeOggInPieces, oggPlan } from './ogg-pieces';
import { demoBuffer } from '../panel/demo';
import { TEXT } from '../panel/controller';
import { fileLabel } from './transport';

/** How long the worker of a finished scan is kept for the next scan, ms. */
const SPARE_WORKER_MS = 60_000;

/** Decodes a file's bytes at its own rate: a context at that rate does not resample. */
async function redecode(file: File, rate: number): Promise<AudioBuffer | null> {
  if (typeof OfflineAudioContext !== 'function') return null;
  const bytes = await file.arrayBuffer();
  return new OfflineAudioContext(1, 1, rate).decodeAudioData(bytes);
}

type CheckReply = { type: 'checked'; integ?: Integrity; error?: string };

/**
 * The integrity of a whole buffer on a worker started for it and ended after
 * it; on the page's own core only when no worker can do it.
 */
async function checkOnWorker(core: Core, buf: AudioBuffer, later: (cb: () => void) => void,
  warn: (err: unknown) => void): Promise<Integrity> {
  let w: Worker | null = null;
  try {
    const module = await coreModule();
    w = startScanWorker();
    const chans = await copyChannels(buf, later);
    const worker = w;
    const reply = await new Promise<CheckReply>((resolve, reject) => {
      worker.onmessage = (e) => resolve(e.data as CheckReply);
      worker.onerror = (e) => { e.preventDefault(); reject(new Error(e.message || 'the integrity worker stopped')); };
      const msg: IntegrityCheck = { type: 'integrity', module, chans };
      worker.postMessage(msg, chans.map((c) => c.buffer as ArrayBuffer));
    });
    if (!reply || !reply.integ) throw new Error(reply?.error || 'the integrity worker gave no record');
    return reply.integ;
  } catch (err) {
    warn(err);
    return core.integrityOf(buf);
  } finally {
    w?.terminate();
  }
}

export function createPageSession(ctx: AppContext, audio: Audio) {
  const log = createLogger('Ondaleum track:');
  const later = taskScheduler();
  const now = () => performance.now();
  const { SCAN_DEFAULTS, MAX_SECONDS, scanSteps } = bindTrack(ctx.wasm);
  const text = bindTrackText(ctx.wasm);
  let module: WebAssembly.Module | null = null;
  coreModule().then((m) => { module = m; }, log.warn);
  // Test aid: 'silent' starts workers that never answer, 'absent' none at all.
  let workerMode: 'normal' | 'silent' | 'absent' = 'normal';
  // The worker of the last finished scan, kept a while for the next: its
  // instance and the memory that scan grew are ready, and first touching a
  // few hundred megabytes of fresh memory can take longer than the scan.
  let spare: { w: WorkerLike; timer: ReturnType<typeof setTimeout> } | null = null;
  const dropSpare = (): WorkerLike | null => {
    const s = spare;
    spare = null;
    if (s) clearTimeout(s.timer);
    return s ? s.w : null;
  };

  const runEnv: RunEnv = {
    startWorker: () => {
      if (!module) throw new Error('no compiled module to send');
      if (workerMode === 'absent') throw new Error('no worker (test setting)');
      const kept = workerMode === 'normal' ? dropSpare() : null;
      return kept ?? startScanWorker(workerMode === 'silent') as unknown as WorkerLike;
    },
    releaseWorker: (w) => {
      dropSpare()?.terminate();
      spare = { w, timer: setTimeout(() => dropSpare()?.terminate(), SPARE_WORKER_MS) };
    },
    module: () => module,
    localScan: scanSteps,
    slices: { now, later },
    setTimer: (cb, ms) => setTimeout(cb, ms),
    clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
    warn: log.warn,
  };

  let oggPiecesAgree = true;
  const sessionEnv: SessionEnv = {
    decoder: () => audio.audio(),
    // The header from the file's first bytes only: a ten-minute WAV is over
    // 100 MB, which the core's memory would have to hold (and keep) to read it.
    header: async (file) => ctx.core.fileHeader(await file.slice(0, HEADER_WINDOW).arrayBuffer(), file.size),
    headerRate: (file) => headerRate(ctx.core, file),
    // A long PCM WAV, FLAC or Ogg Vorbis is decoded in pieces at its own rate
    // (which the scan needs anyway): decoded whole, its buffer would reach the
    // page in one task of a few hundred milliseconds, twice when the engine resamples.
    decode: async (c, file, head, stale) => {
      const { samples, flac, rate } = head;
      let pieces: (() => Promise<AudioBuffer | null | undefined>) | null = null;
      if (rate > 0 && typeof OfflineAudioContext === 'function') {
        if (inPieces(samples)) pieces = () => decodeInPieces(file, samples, rate, stale, later);
        else if (flacInPieces(flac)) pieces = () => decodeFlacInPieces(ctx.core, file, flac, rate, stale, later);
      } else if (!head.recognised && oggPiecesAgree && typeof OfflineAudioContext === 'function') {
        pieces = async () => {
          const plan = await oggPlan(ctx.core, file, new Uint8Array(await file.slice(0, HEADER_WINDOW).arrayBuffer()));
          if (!plan) return undefined;
          try {
            return await decodeOggInPieces(ctx.core, file, plan, plan.stream.rate, stale, later);
          } catch (err) {
            // Where Vorbis pieces failed once (the window's engine does not
            // cut them as Chromium's does), later files go whole at once
            // rather than waste the same decoding again.
            oggPiecesAgree = false;
            throw err;
          }
        };
      }
      if (pieces) {
        try {
          const buf = await pieces();
          if (buf !== undefined) return buf;
        } catch (err) {
          log.warn(err);
        }
      }
      return c.decodeAudioData(await file.arrayBuffer());
    },
    run: (req, chansOf, onMsg, onPath) => runScan(runEnv, req, chansOf, onMsg, onPath),
    scan: SCAN_DEFAULTS,
    cap: MAX_SECONDS,
    a4: () => ctx.S.a4,
    redecode,
    demoBuffer: (rate) => demoBuffer(rate),
    copyChannels: (buf) => copyChannels(buf, later),
    integrityOf: (buf) => (workerMode === 'normal' ? checkOnWorker(ctx.core, buf, later, log.warn)
      : Promise.resolve(ctx.core.integrityOf(buf))),
    label: fileLabel,
    exampleLabel: (rate) => TEXT.demoLabel(text.khz(rate)),
    setTimer: (cb, ms) => setTimeout(cb, ms),
    clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
    warn: log.warn,
    now,
  };
  const session = createFileSession(sessionEnv);

  return {
    session,
    /** A second recording's session (one to compare against), on the same engine, core and workers. */
    another: () => createFileSession(sessionEnv),
    /** The audio engine, created or resumed inside the user's gesture. */
    context: (): AudioContext | null => audio.audio(),
    log,
    text,
    /**
     * Exercises the fallback: later scans start a worker that never
     * answers ('silent') or cannot start one ('absent'); 'normal' undoes it.
     */
    setWorker: (mode: 'normal' | 'silent' | 'absent') => {
      workerMode = mode === 'silent' || mode === 'absent' ? mode : 'normal';
    },
  };
}

export type PageSession = ReturnType<typeof createPageSession>;
