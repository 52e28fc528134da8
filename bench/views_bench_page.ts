// Driver of bench/views_bench.mjs inside Chromium: every built view of the
// lab drawing onto a 900 × 900 canvas, per quality tier, while the sound
// plays (the audio clock moves and features arrive at 15 Hz), the frame
// cost measured around the view's frame call as the render loop measures it,
// one frame per display callback as the loop runs them. A canvas records
// draw calls and rasterises them later, so each frame is followed by a
// one-pixel read that forces that work now: its time is the "raster"
// figure, the part of the frame the browser does after the view returns.
// The stage's flash guard then judges the picture, as the loop has it do
// after every view: its time is the "guard" figure.
import { createAppContext } from '../app/context';
import { createStageGuard } from '../app/flash-guard';
import { bindFlash } from '../binding/flash';
import type { AudioFeatures, State } from '../base/state';
import { loadCore } from '../binding/core';
import type { View } from '../views/contract';
import { VIEW_MODULES } from '../views/index';
import { createInterference } from '../views/measure/interference';

interface Row { view: string; interval: string; tier: number; p50: number; p95: number; mean: number; raster50: number; raster95: number; guard50: number; guard95: number; total95: number }

async function run(wasm: Uint8Array, frames: number, only: string[]): Promise<Row[]> {
  const app = createAppContext(await loadCore(wasm));
  // The benchmark plays the application's part and writes the state directly.
  const S = app.store.S as State;
  const c = app.core;
  const views: [string, View][] = [];
  for (const m of VIEW_MODULES) {
    if (m.create && (!only.length || only.includes(m.id))) views.push([m.id, m.create(app)]);
  }
  if (!only.length || only.includes('interference-2d')) views.push(['interference-2d', createInterference(app, { gpu: () => null })]);
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = 900;
  document.body.append(canvas);
  const ctx = canvas.getContext('2d')!;
  const flash = bindFlash(app.wasm);
  const surface = (w: number, h: number) => Object.assign(document.createElement('canvas'), { width: w, height: h });
  const pct = (v: number[], q: number): number => v[Math.floor(v.length * q)];
  const out: Row[] = [];
  for (const interval of ['P5', 'm2']) {
    const f1 = c.midiHz(60, 440);
    const f2 = c.intervalHz(f1, interval, 'tet');
    S.f1 = f1;
    S.f2 = f2;
    S.peaks = c.mergePeaks([...c.tonePartials(f1, 'harm'), ...c.tonePartials(f2, 'harm')]);
    S.ratio = c.simplestRatio(f2 / f1);
    S.beatHz = S.ratio ? Math.abs(S.ratio.q * f2 - S.ratio.p * f1) : 0;
    S.pcs = [{ pc: 0, w: 1 }];
    S.harmony = 80;
    S.playing = true;
    S.version += 1;
    const features = app.vibe.analyticFeatures(S.peaks, { gain: 0.12 }) as AudioFeatures;
    for (const [id, view] of views) {
      view.onEnter?.();
      for (let tier = 0; tier < 4; tier++) {
        S.tier = tier;
        const ms: number[] = [];
        const raster: number[] = [];
        const total: number[] = [];
        const judged: number[] = [];
        const guard = createStageGuard({ guardFor: flash.flashGuard, makeSurface: surface, enabled: () => true, warn: (e) => { throw e; } });
        for (let i = 0; i < frames + 30; i++) {
          await new Promise((r) => requestAnimationFrame(() => r(null)));
          S.audioTime += 1 / 60;
          if (i % 4 === 0) {
            S.audioFeatures = { ...features };
            S.audioRevision += 1;
          }
          const t0 = performance.now();
          view.frame!(ctx, 900, 900, 0, 1 / 60);
          const t1 = performance.now();
          ctx.getImageData(0, 0, 1, 1);
          const t2 = performance.now();
          guard.after(canvas, S.audioTime, 900);
          const t3 = performance.now();
          if (i >= 30) {
            ms.push(t1 - t0);
            raster.push(t2 - t1);
            judged.push(t3 - t2);
            total.push(t1 - t0 + t3 - t2);
          }
        }
        for (const v of [ms, raster, judged, total]) v.sort((a, b) => a - b);
        out.push({
          view: id, interval, tier, p50: pct(ms, 0.5), p95: pct(ms, 0.95), mean: ms.reduce((a, b) => a + b, 0) / ms.length,
          raster50: pct(raster, 0.5), raster95: pct(raster, 0.95),
          guard50: pct(judged, 0.5), guard95: pct(judged, 0.95), total95: pct(total, 0.95),
        });
      }
    }
  }
  return out;
}

(window as unknown as { viewsBench: typeof run }).viewsBench = run;
