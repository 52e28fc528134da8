// Inside Chromium for flash_bench.mjs: the stage guard's cost per frame on
// a 900 × 900 plate, for a calm picture (reduction and judgement only) and a
// whole-stage 10 Hz flash (the guard keeps a full-size copy of what is shown
// and lays it back over refused frames), with frames back to back or one per
// display callback as the render loop runs them.
import { loadCore } from '../binding/core';
import { bindFlash } from '../binding/flash';
import { createStageGuard } from '../app/flash-guard';

const SIDE = 900;

function canvas(w: number, h: number): HTMLCanvasElement {
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  return c;
}

function scene(name: string, x: CanvasRenderingContext2D, f: number): void {
  if (name === 'flash') {
    x.fillStyle = Math.floor(f / 3) % 2 ? '#fff' : '#000';
    x.fillRect(0, 0, SIDE, SIDE);
    return;
  }
  const g = x.createRadialGradient(450, 450, 20, 450, 450, 640);
  g.addColorStop(0, '#d8c79e');
  g.addColorStop(1, '#1b1b22');
  x.fillStyle = g;
  x.fillRect(0, 0, SIDE, SIDE);
  x.fillStyle = '#8ca898';
  for (let i = 0; i < 40; i++) x.fillRect((i * 97 + f * 3) % SIDE, (i * 53) % SIDE, 30, 30);
}

async function run(wasm: Uint8Array, name: string, frames: number, paced: boolean) {
  const flash = bindFlash(await loadCore(wasm));
  const guard = createStageGuard({ guardFor: flash.flashGuard, makeSurface: canvas, enabled: () => true, warn: () => {} });
  const plate = canvas(SIDE, SIDE);
  document.body.append(plate);
  const x = plate.getContext('2d')!;
  const ms: number[] = [];
  for (let f = 0; f < frames; f++) {
    if (paced) await new Promise((r) => requestAnimationFrame(r));
    scene(name, x, f);
    // Rasterise the view's drawing first, so the figure is the guard's alone.
    x.getImageData(0, 0, 1, 1);
    const t0 = performance.now();
    guard.after(plate, f / 60, SIDE);
    ms.push(performance.now() - t0);
  }
  plate.remove();
  const warm = ms.slice(Math.min(30, frames >> 2)).sort((a, b) => a - b);
  const at = (q: number) => warm[Math.min(warm.length - 1, Math.floor(q * warm.length))];
  return { p50: at(0.5), p95: at(0.95), max: warm[warm.length - 1], limited: guard.stats().limited, frames: warm.length };
}

(window as unknown as { flashBench: typeof run }).flashBench = run;
