// Driver of bench/live_bench.mjs inside Chromium: the live analysis of one
// display frame (core.wasm's live analysis on an analyser-sized decibel
// spectrum, plus the measured feature capture), timed frame by frame.
import { loadCore } from '../binding/core';
import { bindLive } from '../binding/live';
import { bindVibe } from '../binding/vibe';

async function run(wasm: Uint8Array, frames: number) {
  const w = await loadCore(wasm);
  const live = bindLive(w);
  const vibe = bindVibe(w);
  const binHz = 48000 / 8192;
  // A two-tone chord with six harmonics each over a noise floor, as the analyser reports it.
  const db = new Float32Array(4096);
  const wave = new Float32Array(8192);
  const partials: [number, number][] = [];
  for (const f0 of [261.63, 392]) for (let n = 1; n <= 6; n++) partials.push([f0 * n, 0.3 / n]);
  const fill = (t: number) => {
    for (let k = 0; k < db.length; k++) {
      let p = 1e-9 * (1 + 0.5 * Math.sin(k * 12.9898 + t));
      for (const [f, a] of partials) {
        const d = (k * binHz - f) / (0.9 * binHz);
        p += a * a * Math.exp(-d * d) * (1 + 0.05 * Math.sin(t + f));
      }
      db[k] = 10 * Math.log10(p);
    }
    for (let i = 0; i < wave.length; i++) wave[i] = 0.2 * Math.sin((2 * Math.PI * 261.63 * i) / 48000 + t);
  };
  const analyse: number[] = [];
  const capture: number[] = [];
  let previous = null;
  for (let i = 0; i < frames + 60; i++) {
    fill(i / 60);
    const t0 = performance.now();
    live.frame(db, binHz, 440, i / 60, 80);
    const t1 = performance.now();
    // The capture runs at most 15 times a second: every fourth frame.
    if (i % 4 === 0) previous = vibe.measuredFeatures(db, binHz, wave, previous);
    const t2 = performance.now();
    if (i >= 60) {
      analyse.push(t1 - t0);
      if (i % 4 === 0) capture.push(t2 - t1);
    }
  }
  const stats = (ms: number[]) => {
    const s = [...ms].sort((a, b) => a - b);
    return { p50: s[Math.floor(s.length * 0.5)], p95: s[Math.floor(s.length * 0.95)], mean: s.reduce((a, b) => a + b, 0) / s.length };
  };
  return { analyse: stats(analyse), capture: stats(capture) };
}

(window as unknown as { liveBench: typeof run }).liveBench = run;
