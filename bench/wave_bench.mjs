// The wave-model views' frame cost per quality tier in headless Chromium on
// a 900 × 900 surface, in one run: the Resonance Garden on its GPU path (the
// browser's own WebGL; without a GPU its software renderer) and on its 2D
// path, Chladni sand, Water and Turing growth, each the real view object
// driven by bench/wave_bench_page.ts. The render loop climbs a tier only
// while the 95th percentile stays under 7 ms.
//
//   ONDALEUM_BUILD=<build> node bench/wave_bench.mjs [frames] [views]
//   (default 300 frames per tier; views a comma list of name prefixes, e.g. garden,chladni)
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { benchPage } from './chromium.mjs';

const out = process.env.ONDALEUM_BUILD;
if (!out) throw new Error('set ONDALEUM_BUILD to the build folder');
const frames = Number(process.argv[2] ?? 300);
const only = (process.argv[3] ?? '').split(',').filter(Boolean);

const wasm = await readFile(join(out, 'page/core.wasm'));

const { browser, page } = await benchPage('wave_bench_page.ts');
try {
  const { rows, renderer } = await page.evaluate(async ([b64, n, o]) => {
    const bytes = Uint8Array.from(atob(b64), (ch) => ch.charCodeAt(0));
    return window.waveBench(bytes, n, o);
  }, [wasm.toString('base64'), frames, only]);
  const names = ['Low', 'Medium', 'High', 'Ultra'];
  console.log(`WebGL 2 renderer: ${renderer}`);
  for (const r of rows) {
    console.log(`chromium ${r.view.padEnd(13)} ${names[r.tier].padEnd(6)} on 900×900  p50 ${r.p50.toFixed(2)} ms  p95 ${r.p95.toFixed(2)} ms  mean ${r.mean.toFixed(2)} ms`);
  }
} finally {
  await browser.close();
}
