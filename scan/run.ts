// One whole-track scan, on a worker of its own when one answers, else on the
// page thread in slices. The run asks first ("ping") and copies the audio
// only once a worker has answered, so a silent or blocked worker costs
// nothing but the wait; the scan then runs where it was started, never in
// both places. Either way the caller gets the same messages in the same
// order (scan/driver.ts runs the one generator both ways).
//
//   asking ──pong──► alive ──done/error──► finished
//     │ no worker, 3 s without pong, failure before pong
//     └──────────────► local (slices) ──done/error──► finished
//   cancel() ends any state; nothing is delivered after it.

import type { ScanMessage, ScanRequest, ScanStep } from '../binding/track';
import { runSliced, runToEnd, type SliceHost } from './driver';

/** A worker as the run uses it (the platform's Worker, or a test's stand-in). */
export interface WorkerLike {
  postMessage(message: unknown, transfer?: Transferable[]): void;
  terminate(): void;
  onmessage: ((e: { data: unknown }) => void) | null;
  onerror: ((e: { message?: string; preventDefault?(): void }) => void) | null;
  onmessageerror?: ((e: unknown) => void) | null;
}

/** Messages from the worker: the answer to "ping", then the scan's own. */
export type WorkerReply = { type: 'pong' } | ScanMessage;

/** What the page sends the worker with the scan request: the compiled core to instantiate. */
export interface WorkerScan extends ScanRequest {
  type: 'scan';
  module: WebAssembly.Module;
}

export interface RunEnv {
  /** Starts a new worker from the prepared program; throws when none can start. */
  startWorker(): WorkerLike;
  /** The compiled core.wasm the worker instantiates; null when not yet compiled. */
  module(): WebAssembly.Module | null;
  /** The scan's steps over a request, on this thread. */
  localScan(q: ScanRequest): Iterator<ScanStep>;
  /** The clock and the new-task scheduler of the local slices. */
  slices: SliceHost;
  setTimer(cb: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  /** Why the scan could not use a worker (a policy, a platform without workers…). */
  warn?(message: string): void;
  /**
   * Takes back a worker whose scan finished, for a later `startWorker` to
   * reuse; without it such a worker is ended like any other.
   */
  releaseWorker?(w: WorkerLike): void;
}

/**
 * A worker that scanned more audio than this (bytes of samples) is ended, not
 * kept for the next scan: its core's memory grew to hold that audio and a
 * WebAssembly memory never shrinks, so only ending the worker gives it back.
 */
export const KEEP_WORKER_BYTES = 64 * 2 ** 20;

/** A worker that has not answered "ping" by then is abandoned. */
export const WORKER_ANSWER_MS = 3000;

/** A whole recording's integrity check for a worker of its own (scan/worker.ts). */
export interface IntegrityCheck {
  type: 'integrity';
  module: WebAssembly.Module;
  chans: Float32Array[];
}

/** Where a run's scan ran. */
export type RunPath = 'worker' | 'local';

export type ChannelSupplier = () => Float32Array[] | Promise<Float32Array[]>;

export interface ScanRun {
  cancel(): void;
}

const textOf = (err: unknown): string => {
  if (err instanceof Error && err.message) return err.message;
  if (err && typeof err === 'object' && typeof (err as { message?: unknown }).message === 'string'
    && (err as { message: string }).message) return (err as { message: string }).message;
  const s = err === undefined || err === null ? '' : String(err);
  return s || 'unknown error';
};

/**
 * Runs the scan of `req` (without channels). `chansOf` is called at most
 * once, only when the scan will really run, and must return copies: the
 * worker's are moved away. `onPath` learns where the scan runs.
 */
export function runScan(
  env: RunEnv,
  req: ScanRequest,
  chansOf: ChannelSupplier,
  onMsg: (m: ScanMessage) => void,
  onPath: (p: RunPath) => void = () => {},
): ScanRun {
  let cancelled = false;
  let finished = false;
  let alive = false;
  let local = false;
  let worker: WorkerLike | null = null;
  let timer: unknown = null;
  let stopLocal: (() => void) | null = null;
  let sentBytes = 0;

  function stopTimer(): void {
    if (timer !== null) env.clearTimer(timer);
    timer = null;
  }

  /** Lets go of the worker: handed back when its scan finished well, else ended. */
  function dropWorker(reusable = false): void {
    const w = worker;
    worker = null;
    if (!w) return;
    w.onmessage = null;
    w.onerror = null;
    if (w.onmessageerror !== undefined) w.onmessageerror = null;
    if (reusable && env.releaseWorker) {
      env.releaseWorker(w);
      return;
    }
    try {
      w.terminate();
    } catch {
      // a worker that is already gone
    }
  }

  function deliver(m: ScanMessage): void {
    if (cancelled || finished) return;
    if (m.type === 'done' || m.type === 'error') {
      finished = true;
      stopTimer();
      dropWorker(m.type === 'done' && alive && sentBytes <= KEEP_WORKER_BYTES);
    }
    onMsg(m);
  }

  const fail = (err: unknown): void => deliver({ type: 'error', id: req.id, message: textOf(err) });

  function runLocally(why: string): void {
    if (cancelled || local || alive) return;
    local = true;
    env.warn?.(`scanning on the page: ${why}`);
    stopTimer();
    dropWorker();
    onPath('local');
    // A new task, so the copy is not charged to whoever started the run.
    env.slices.later(async () => {
      if (cancelled) return;
      try {
        const chans = await chansOf();
        if (cancelled) return;
        const steps = env.localScan({ ...req, type: 'scan', chans });
        stopLocal = runSliced(steps, (m) => deliver(m), env.slices, req.id);
      } catch (err) {
        fail(err);
      }
    });
  }

  async function sendScan(): Promise<void> {
    const w = worker;
    if (!w) return;
    try {
      const module = env.module();
      if (!module) throw new Error('the analysis module is not ready');
      const chans = await chansOf();
      if (cancelled || worker !== w) return;
      sentBytes = chans.reduce((sum, c) => sum + c.byteLength, 0);
      const msg: WorkerScan = { ...req, type: 'scan', module, chans };
      w.postMessage(msg, chans.map((c) => c.buffer as ArrayBuffer));
    } catch (err) {
      fail(err);
    }
  }

  function onReply(data: unknown): void {
    if (cancelled || finished) return;
    const m = data as WorkerReply | null;
    if (!m || typeof m !== 'object') return;
    if (m.type === 'pong') {
      if (alive || local) return;
      alive = true;
      stopTimer();
      onPath('worker');
      void sendScan();
      return;
    }
    // Scan messages count only once the scan was handed over.
    if (alive) deliver(m);
  }

  function onFailure(text: string | undefined): void {
    if (cancelled || finished) return;
    if (!alive) {
      runLocally(`the analysis worker failed before answering (${text || 'no reason given'})`);
      return;
    }
    // The audio has been handed over: there is no second attempt.
    fail(text || 'the analysis worker stopped');
  }

  let refusal = 'no worker';
  try {
    worker = env.startWorker();
  } catch (err) {
    worker = null;
    refusal = `no worker could start (${textOf(err)})`;
  }
  if (!worker) {
    runLocally(refusal);
  } else {
    const w = worker;
    w.onmessage = (e) => onReply(e.data);
    w.onerror = (e) => {
      e.preventDefault?.();
      onFailure(e.message);
    };
    if (w.onmessageerror !== undefined) w.onmessageerror = () => onFailure('a message of the analysis worker could not be read');
    timer = env.setTimer(() => {
      timer = null;
      runLocally(`the analysis worker did not answer within ${WORKER_ANSWER_MS / 1000} s`);
    }, WORKER_ANSWER_MS);
    try {
      w.postMessage({ type: 'ping' });
    } catch (err) {
      runLocally(`the analysis worker could not be asked (${textOf(err)})`);
    }
  }

  return {
    cancel(): void {
      if (cancelled) return;
      cancelled = true;
      stopTimer();
      dropWorker();
      stopLocal?.();
      stopLocal = null;
    },
  };
}

/** The worker's side: answers "ping" and runs one scan to its end with the given core. */
export function workerLoop(
  post: (m: WorkerReply, transfer?: Transferable[]) => void,
  scanWith: (module: WebAssembly.Module) => Promise<(q: ScanRequest) => Iterator<ScanStep>>,
): (data: unknown) => Promise<void> {
  return async (data) => {
    const m = data as (WorkerScan | { type: 'ping' }) | null;
    if (!m || typeof m !== 'object') return;
    if (m.type === 'ping') {
      post({ type: 'pong' });
      return;
    }
    try {
      const scan = await scanWith(m.module);
      const { module: _module, ...req } = m;
      runToEnd(scan(req), (msg, transfer) => post(msg, transfer), req.id);
    } catch (err) {
      post({ type: 'error', id: m.id, message: textOf(err) });
    }
  };
}
