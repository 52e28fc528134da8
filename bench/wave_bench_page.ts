// Driver of bench/wave_bench.mjs inside Chromium: the real wave-model view
// objects (Resonance Garden on its GPU and on its 2D path, Chladni sand,
// Water, Turing growth) drawing onto a 900 × 900 canvas per quality tier,
// with the default fifth sounding (audio time and loop clock advancing), the
// frame cost measured around the view's frame call as the render loop
// measures it.
import { createAppContext } from '../app/context';
import type { AudioFeatures, State } from '../base/state';
import { loadCore } from '../binding/core';
import type { ViewModule } from '../views/contract';
import { resonanceModule } from '../views/wave/garden';
import { chladniModule } from '../views/wave/chladni';
import { waterModule } from '../views/wave/water';
import { turingModule } from '../views/wave/turing';

interface Row { view: string; tier: number; p50: number; p95: number; mean: number }

// Hides WebGL 2 from views created while `hidden` is set, for the 2D path's
// row. The Garden refuses a software renderer; for the GPU row the one
// Chromium ships answers with another name, so its cost is measured too.
let hidden = false;
const param = WebGL2RenderingContext.prototype.getParameter;
WebGL2RenderingContext.prototype.getParameter = function (this: WebGL2RenderingContext, p: number) {
  const v = param.call(this, p);
  return typeof v === 'string' ? v.replace(/swiftshader|llvmpipe|software/gi, 'stand-in') : v;
};
const getContext = HTMLCanvasElement.prototype.getContext;
HTMLCanvasElement.prototype.getContext = function (this: HTMLCanvasElement, type: string, opts?: unknown) {
  return hidden && type === 'webgl2' ? null : (getContext as (t: string, o?: unknown) => unknown).call(this, type, opts);
} as typeof getContext;

async function measure(wasm: Uint8Array, name: string, mod: ViewModule, frames: number, noGpu = false): Promise<Row[]> {
  // A module instance of its own, so no view shares kernel state with another.
  const app = createAppContext(await loadCore(wasm));
  const S = app.store.S as State;
  const c = app.core;
  const f1 = c.midiHz(60, 440);
  const f2 = c.intervalHz(f1, 'P5', 'tet');
  S.peaks = c.mergePeaks([...c.tonePartials(f1, 'harm'), ...c.tonePartials(f2, 'harm')]);
  S.harmony = 86.5;
  S.audioFeatures = { rms: 0.1 } as AudioFeatures;
  S.audioRevision += 1;
  S.version += 1;
  hidden = noGpu;
  const view = mod.create!(app);
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = 900;
  document.body.append(canvas);
  const ctx = canvas.getContext('2d')!;
  const out: Row[] = [];
  let t = 0;
  for (let tier = 0; tier < 4; tier++) {
    S.tier = tier;
    const ms: number[] = [];
    for (let i = 0; i < frames + 30; i++) {
      S.audioTime += 1 / 60;
      t += 1 / 60;
      const t0 = performance.now();
      view.frame!(ctx, 900, 900, t, 1 / 60);
      const dt = performance.now() - t0;
      if (i >= 30) ms.push(dt);
      // One frame per display refresh, as the render loop draws them.
      await new Promise((r) => requestAnimationFrame(() => r(null)));
    }
    ms.sort((a, b) => a - b);
    out.push({ view: name, tier, p50: ms[Math.floor(ms.length * 0.5)], p95: ms[Math.floor(ms.length * 0.95)], mean: ms.reduce((a, b) => a + b, 0) / ms.length });
  }
  hidden = false;
  canvas.remove();
  return out;
}

async function run(wasm: Uint8Array, frames: number, only: string[]): Promise<{ rows: Row[]; renderer: string }> {
  const probe = document.createElement('canvas').getContext('webgl2');
  const info = probe?.getExtension('WEBGL_debug_renderer_info');
  const renderer = probe ? String(param.call(probe, info ? info.UNMASKED_RENDERER_WEBGL : probe.RENDERER)) : 'none';
  const cases: [string, ViewModule, boolean][] = [
    ['garden (GPU)', resonanceModule, false],  // on this renderer
    ['garden (2D)', resonanceModule, true],
    ['chladni', chladniModule, false],
    ['water', waterModule, false],
    ['turing', turingModule, false],
  ];
  const rows: Row[] = [];
  for (const [name, mod, noGpu] of cases) {
    if (only.length && !only.some((o) => name.startsWith(o))) continue;
    rows.push(...(await measure(wasm, name, mod, frames, noGpu)));
  }
  return { rows, renderer };
}

(window as unknown as { waveBench: typeof run }).waveBench = run;
