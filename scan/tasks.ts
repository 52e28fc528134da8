// New page-thread tasks with no delay. Nested zero-delay timers are clamped
// to 4 ms, which would leave the page thread idle for a third of every
// 8 ms slice of a local scan; a message to ourselves is queued at once.

export function taskScheduler(): (cb: () => void) => void {
  if (typeof MessageChannel !== 'function') return (cb) => { setTimeout(cb, 0); };
  const channel = new MessageChannel();
  const queue: (() => void)[] = [];
  channel.port1.onmessage = () => {
    queue.shift()?.();
  };
  return (cb) => {
    queue.push(cb);
    channel.port2.postMessage(0);
  };
}

/** Samples copied between two looks at the clock. */
const COPY_STEP = 1 << 16;
/** Page-thread time one copy task may take, ms. */
const COPY_TASK_MS = 4;

/**
 * Copies of every channel of `buf`, a few milliseconds per task, so that
 * copying ten minutes of stereo never holds the page thread for long, even
 * when the machine is busy and memory is slow to come by.
 */
export async function copyChannels(
  buf: AudioBuffer, later: (cb: () => void) => void, now: () => number = () => performance.now(),
): Promise<Float32Array[]> {
  const out: Float32Array[] = [];
  const yieldTask = () => new Promise<void>((resolve) => later(resolve));
  let t0 = now();
  for (let c = 0; c < buf.numberOfChannels; c++) {
    const dst = new Float32Array(buf.length);
    for (let s = 0; s < buf.length; s += COPY_STEP) {
      if (now() - t0 >= COPY_TASK_MS) {
        await yieldTask();
        t0 = now();
      }
      buf.copyFromChannel(dst.subarray(s, Math.min(buf.length, s + COPY_STEP)), c, s);
    }
    out.push(dst);
  }
  return out;
}
