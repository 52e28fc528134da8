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

/** Samples copied per task: a few milliseconds of memory traffic. */
const COPY_STRETCH = 1 << 21;

/**
 * Copies of every channel of `buf`, a stretch per task, so that copying ten
 * minutes of stereo never holds the page thread for long.
 */
export async function copyChannels(buf: AudioBuffer, later: (cb: () => void) => void): Promise<Float32Array[]> {
  const out: Float32Array[] = [];
  const yieldTask = () => new Promise<void>((resolve) => later(resolve));
  for (let c = 0; c < buf.numberOfChannels; c++) {
    const dst = new Float32Array(buf.length);
    for (let s = 0; s < buf.length; s += COPY_STRETCH) {
      if (s > 0) await yieldTask();
      buf.copyFromChannel(dst.subarray(s, Math.min(buf.length, s + COPY_STRETCH)), c, s);
    }
    out.push(dst);
    await yieldTask();
  }
  return out;
}
