// Running the scan's steps (binding/track.ts `scanSteps`): to the end in one go
// on a worker, or in slices on the page thread when no worker answers. Both
// consume the same generator, so where the scan pauses and what it reports
// never depends on where it runs; only how long a slice lasts does.

import type { ScanMessage, ScanStep } from '../binding/track';

/** Receives each message with the buffers it may move to another thread. */
export type ScanPost = (message: ScanMessage, transfer: ArrayBuffer[]) => void;

/** The message for a scan that threw instead of finishing. */
function failure(err: unknown, id: number | undefined): ScanMessage {
  const message = err instanceof Error ? err.message : String(err);
  return { type: 'error', id, message: message || 'the scan failed' };
}

/** Runs every step at once (the worker's way). A thrown error becomes an "error" message. */
export function runToEnd(steps: Iterator<ScanStep>, post: ScanPost, id?: number): void {
  try {
    for (let s = steps.next(); !s.done; s = steps.next()) {
      if ('message' in s.value) post(s.value.message, s.value.transfer);
    }
  } catch (err) {
    post(failure(err, id), []);
  }
}

export interface SliceHost {
  /** Monotonic clock, ms. */
  now(): number;
  /** Runs `cb` soon, after the page has had a chance to draw and handle input. */
  later(cb: () => void): void;
}

/** The page thread's slice: about one frame's share of a display refresh. */
export const SLICE_MS = 8;

/**
 * Runs the steps in slices of about `sliceMs`: each slice takes steps until
 * its time is up, then yields the thread at the next pause point. Returns a
 * function that stops the run (a newer load won); nothing is posted after
 * it. The last message is "done" or "error".
 */
export function runSliced(
  steps: Iterator<ScanStep>, post: ScanPost, host: SliceHost, id?: number, sliceMs = SLICE_MS,
): () => void {
  let stopped = false;
  function slice(): void {
    if (stopped) return;
    const t0 = host.now();
    try {
      for (;;) {
        const s = steps.next();
        if (s.done) return;
        if ('message' in s.value) {
          post(s.value.message, s.value.transfer);
          const type = s.value.message.type;
          if (type === 'done' || type === 'error') return;
          if (stopped) return;
        } else if (host.now() - t0 >= sliceMs) {
          host.later(slice);
          return;
        }
      }
    } catch (err) {
      if (!stopped) post(failure(err, id), []);
    }
  }
  host.later(slice);
  return () => {
    if (stopped) return;
    stopped = true;
    // Runs the generator's cleanup, which frees the scan in the module.
    steps.return?.(undefined);
  };
}
