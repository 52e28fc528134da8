// New page-thread tasks with no delay. Nested zero-delay timers are clamped
// to 4 ms, which would leave the page thread idle for a third of every
// 8 ms slice of a local scan; a message to ourselves is queued at once.

let ran = 0;

/**
 * How many tasks of every scheduler have run so far: the render loop's fence
 * sees whether one ran between a frame and the fence, and timed it too.
 */
export function tasksRun(): number {
  return ran;
}

export function taskScheduler(): (cb: () => void) => void {
  if (typeof MessageChannel !== 'function') return (cb) => { setTimeout(() => { ran++; cb(); }, 0); };
  const channel = new MessageChannel();
  const queue: (() => void)[] = [];
  channel.port1.onmessage = () => {
    ran++;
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
 * Runs `copy(channel, from, count)` over `channels` channels of `length`
 * samples, COPY_STEP samples at a time and a few milliseconds per task, so
 * that copying ten minutes of stereo never holds the page thread for long,
 * even when the machine is busy and memory is slow to come by.
 */
async function copySliced(
  channels: number, length: number, copy: (channel: number, from: number, count: number) => void,
  later: (cb: () => void) => void, now: () => number,
): Promise<void> {
  const yieldTask = () => new Promise<void>((resolve) => later(resolve));
  let t0 = now();
  for (let c = 0; c < channels; c++) {
    for (let s = 0; s < length; s += COPY_STEP) {
      if (now() - t0 >= COPY_TASK_MS) {
        await yieldTask();
        t0 = now();
      }
      copy(c, s, Math.min(COPY_STEP, length - s));
    }
  }
}

/** Copies of every channel of `buf`, in tasks of a few milliseconds. */
export async function copyChannels(
  buf: AudioBuffer, later: (cb: () => void) => void, now: () => number = () => performance.now(),
): Promise<Float32Array[]> {
  const out: Float32Array<ArrayBuffer>[] = [];
  for (let c = 0; c < buf.numberOfChannels; c++) out.push(new Float32Array(buf.length));
  await copySliced(buf.numberOfChannels, buf.length, (c, s, n) => buf.copyFromChannel(out[c].subarray(s, s + n), c, s), later, now);
  return out;
}

/** Copies every channel of `src` into `dst` from frame `at` on, in tasks of a few milliseconds. */
export function copyInto(
  dst: AudioBuffer, src: AudioBuffer, at: number, later: (cb: () => void) => void, now: () => number = () => performance.now(),
): Promise<void> {
  return copyRangeInto(dst, src, 0, at, later, now);
}

/** Copies every channel of `src` from its frame `from` on into `dst` from frame `at` on, in tasks of a few milliseconds. */
export function copyRangeInto(
  dst: AudioBuffer, src: AudioBuffer, from: number, at: number, later: (cb: () => void) => void,
  now: () => number = () => performance.now(),
): Promise<void> {
  return copySliced(src.numberOfChannels, src.length - from,
    (c, s, n) => dst.copyToChannel(src.getChannelData(c).subarray(from + s, from + s + n), c, at + s), later, now);
}
