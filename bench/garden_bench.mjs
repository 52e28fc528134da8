// The Resonance Garden's 2D frame cost per quality tier in headless
// Chromium, on a 900 × 900 surface: the real view object (kernel in
// core.wasm, image upload, smoothed scaling) driven by
// bench/garden_bench_page.ts. The render loop upgrades the tier only while
// the 95th percentile stays under 7 ms.
//
//   ONDALEUM_BUILD=<build> node bench/garden_bench.mjs [frames]   (default 300 per tier)
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { benchPage } from './chromium.mjs';

const out = process.env.ONDALEUM_BUILD;
if (!out) throw new Error('set ONDALEUM_BUILD to the build folder');
const frames = Number(process.argv[2] ?? 300);

const wasm = await readFile(join(out, 'page/core.wasm'));

const { browser, page } = await benchPage('garden_bench_page.ts');
try {
  const rows = await page.evaluate(async ([b64, n]) => {
    const bytes = Uint8Array.from(atob(b64), (ch) => ch.charCodeAt(0));
    return window.gardenBench(bytes, n);
  }, [wasm.toString('base64'), frames]);
  const names = ['Low', 'Medium', 'High', 'Ultra'];
  const grid = [96, 128, 160, 192];
  for (const r of rows) {
    console.log(`chromium garden ${names[r.tier].padEnd(6)} grid ${grid[r.tier]} on 900×900  p50 ${r.p50.toFixed(2)} ms  p95 ${r.p95.toFixed(2)} ms  mean ${r.mean.toFixed(2)} ms`);
  }
} finally {
  await browser.close();
}
