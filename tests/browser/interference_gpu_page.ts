// Inside Chromium for interference_gpu.test.mjs: draws one picture with Wave
// Interference's fragment program (software WebGL allowed) and compares its
// pixels with the core's double-precision evaluation of the same formula.
import { loadCore } from '../../binding/core';
import { bindInterference } from '../../binding/interference';
import { createInterferenceGpu } from '../../views/measure/interference_gpu';

async function run(wasm: Uint8Array) {
  const k = bindInterference(await loadCore(wasm));
  const gpu = createInterferenceGpu(true);
  if (!gpu) return null;
  const W = 320, H = 256, t = 7.25;
  const peaks = [{ f: 261.6, a: 1 }, { f: 392, a: 0.9 }, { f: 523.3, a: 0.5 }, { f: 784, a: 0.45 }, { f: 1176, a: 0.3 }];
  const model = k.prepareInterference(peaks, { maxHz: k.cutoff(160), rms: 0.3 });
  const uniforms = k.gpuWaves(model, t, new Float32Array(24));
  if (!gpu.paint(W, H, uniforms, model.waves.length, model.sum, model.gain)) return null;
  const c = document.createElement('canvas');
  c.width = W;
  c.height = H;
  const x = c.getContext('2d')!;
  x.drawImage(gpu.canvas as CanvasImageSource, 0, 0);
  const d = x.getImageData(0, 0, W, H).data;
  let worst = 0, total = 0, n = 0, over3 = 0;
  for (let py = 2; py < H; py += 5) {
    for (let px = 3; px < W; px += 7) {
      const want = k.gpuPixel(model, t, px + 0.5, py + 0.5, W, H);
      const o = 4 * (py * W + px);
      let diff = 0;
      for (let ch = 0; ch < 3; ch++) diff = Math.max(diff, Math.abs(d[o + ch] - ((want >>> (8 * ch)) & 255)));
      worst = Math.max(worst, diff);
      total += diff;
      if (diff > 3) over3++;
      n++;
    }
  }
  return { worst, mean: total / n, over3, n, waves: model.waves.length };
}

(window as unknown as { gpuCheck: typeof run }).gpuCheck = run;
