// classifySymmetry on a 64 × 64 grid through core.wasm in Node (the native
// figure: build/overlays/overlays_classify_bench). It runs inside the frame
// budget every 0.6 s, so it must stay well under a millisecond.
//
//   ONDALEUM_BUILD=build node bench/classify_bench.mjs
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

const build = process.env.ONDALEUM_BUILD;
if (!build) throw new Error('set ONDALEUM_BUILD to the build folder');
const { loadCore, bindOverlays } = await import(join(process.cwd(), build, 'node/core.mjs'));
const cls = bindOverlays(await loadCore(await readFile(join(build, 'page/core.wasm'))));
const n = 64;
const data = new Float32Array(n * n);
for (let y = 0; y < n; y++) for (let x = 0; x < n; x++) {
  const d = Math.max(Math.abs(x - 31.5), Math.abs(y - 31.5));
  data[y * n + x] = Math.exp(-((d - 15) ** 2) / 1.44) + 0.2 * Math.sin(x * 0.7) * Math.cos(y * 0.3);
}
const grid = { n, data };
for (let i = 0; i < 50; i++) cls.classifySymmetry(grid);
const reps = 500;
const t0 = performance.now();
for (let i = 0; i < reps; i++) cls.classifySymmetry(grid);
console.log(`core.wasm classifySymmetry 64x64: ${((performance.now() - t0) / reps).toFixed(3)} ms per call (target < 1 ms)`);
