// Driver of bench/garden_bench.mjs inside Chromium: the real Garden view
// object drawing onto a 900 × 900 canvas, per quality tier, the frame cost
// measured around the view's frame call as the render loop measures it.
import { createAppContext } from '../app/context';
import { loadCore } from '../binding/core';
import { resonanceModule } from '../views/wave/garden';

async function run(wasm: Uint8Array, frames: number) {
  const app = createAppContext(await loadCore(wasm));
  // The benchmark plays the application's part and writes the state directly.
  const S = app.store.S as import('../base/state').State;
  const c = app.core;
  const resonanceView = resonanceModule.create!(app);
  const f1 = c.midiHz(60, 440);
  const f2 = c.intervalHz(f1, 'P5', 'tet');
  S.peaks = c.mergePeaks([...c.tonePartials(f1, 'harm'), ...c.tonePartials(f2, 'harm')]);
  S.harmony = 86.5;
  S.audioFeatures = { rms: 0.1 } as import('../base/state').AudioFeatures;
  S.audioRevision += 1;
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = 900;
  document.body.append(canvas);
  const ctx = canvas.getContext('2d')!;
  const out: { tier: number; p50: number; p95: number; mean: number }[] = [];
  for (let tier = 0; tier < 4; tier++) {
    S.tier = tier;
    const ms: number[] = [];
    for (let i = 0; i < frames + 30; i++) {
      S.audioTime += 1 / 60;
      const t0 = performance.now();
      resonanceView.frame!(ctx, 900, 900, 0, 1 / 60);
      const dt = performance.now() - t0;
      if (i >= 30) ms.push(dt);
      // Let the canvas flush between frames, as display callbacks do.
      if (i % 10 === 0) await new Promise((r) => requestAnimationFrame(() => r(null)));
    }
    ms.sort((a, b) => a - b);
    out.push({ tier, p50: ms[Math.floor(ms.length * 0.5)], p95: ms[Math.floor(ms.length * 0.95)], mean: ms.reduce((a, b) => a + b, 0) / ms.length });
  }
  return out;
}

(window as unknown as { gardenBench: typeof run }).gardenBench = run;
