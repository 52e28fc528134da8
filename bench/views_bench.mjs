// Frame cost of every built view per quality tier in headless Chromium, on
// a 900 × 900 surface, for a 12-TET fifth and minor second while the sound
// plays: the real view objects driven by bench/views_bench_page.ts, one
// frame per display callback. The render loop upgrades the tier only while
// the 95th percentile of the frame call stays under 7 ms; "raster" is the
// drawing the canvas defers until after the call, forced right after it;
// "guard" is the stage's flash guard judging the picture after that, and
// "frame+guard" the two the loop runs per frame. "interference-2d" is Wave
// Interference forced onto its grid path.
//
//   ONDALEUM_BUILD=<build> node bench/views_bench.mjs [frames] [view,view,…]   (default 200 per tier, all views)
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { benchPage } from './chromium.mjs';

const out = process.env.ONDALEUM_BUILD;
if (!out) throw new Error('set ONDALEUM_BUILD to the build folder');
const frames = Number(process.argv[2] ?? 200);
const only = process.argv[3] ? process.argv[3].split(',') : [];

const wasm = await readFile(join(out, 'page/core.wasm'));

const { browser, page } = await benchPage('views_bench_page.ts');
try {
  const rows = await page.evaluate(async ([b64, n, o]) => {
    const bytes = Uint8Array.from(atob(b64), (ch) => ch.charCodeAt(0));
    return window.viewsBench(bytes, n, o);
  }, [wasm.toString('base64'), frames, only]);
  const names = ['Low', 'Medium', 'High', 'Ultra'];
  for (const r of rows) {
    console.log(`chromium ${r.view.padEnd(15)} ${r.interval.padEnd(3)} ${names[r.tier].padEnd(6)} 900×900  p50 ${r.p50.toFixed(2)} ms  p95 ${r.p95.toFixed(2)} ms  mean ${r.mean.toFixed(2)} ms  raster p50 ${r.raster50.toFixed(2)} p95 ${r.raster95.toFixed(2)} ms  guard p50 ${r.guard50.toFixed(2)} p95 ${r.guard95.toFixed(2)} ms  frame+guard p95 ${r.total95.toFixed(2)} ms`);
  }
} finally {
  await browser.close();
}
