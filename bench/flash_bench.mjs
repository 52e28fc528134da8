// The stage flash guard's cost per frame on a 900 × 900 stage in headless
// Chromium (software canvas): a calm picture, where the guard reduces the
// stage to 42 × 42 cells and judges it, and a whole-stage 10 Hz flash, where
// it also keeps a full-size copy and blends refused frames. Each runs with
// frames back to back and then one frame per display callback, as the render
// loop runs them; the second is slower, as every canvas call is when the
// processor has idled between frames. bench/views_bench.mjs gives the
// guard's cost after each real view.
//
//   ONDALEUM_BUILD=build node bench/flash_bench.mjs [frames]
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { build } from 'esbuild';
import { chromium } from 'playwright-core';
import { root } from './chromium.mjs';

const frames = Number(process.argv[2] ?? 1200);
const wasm = (await readFile(join(process.env.ONDALEUM_BUILD ?? 'build', 'page/core.wasm'))).toString('base64');
const bundle = await build({
  entryPoints: [join(root, 'bench/flash_bench_page.ts')], bundle: true, write: false, format: 'iife', target: ['es2022'],
  absWorkingDir: root, logLevel: 'warning',
});
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--no-first-run'],
});
try {
  // A cross-origin isolated page (served from a route, nothing leaves the
  // machine) gets 5 µs timers instead of 100 µs ones.
  const page = await browser.newPage({ viewport: { width: 1000, height: 1000 } });
  await page.route('https://bench.invalid/', (r) => r.fulfill({
    status: 200, contentType: 'text/html', body: '<!doctype html><body style="margin:0;background:#000"></body>',
    headers: { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' },
  }));
  await page.goto('https://bench.invalid/');
  await page.addScriptTag({ content: bundle.outputFiles[0].text });
  if (!(await page.evaluate(() => crossOriginIsolated))) console.log('(not isolated: timers are coarse)');
  console.log(`flash guard on a 900 × 900 stage, ${frames} frames each (ms per frame)`);
  console.log('picture            frames            p50     p95     max   limited frames');
  for (const paced of [false, true]) {
    for (const name of ['calm', 'flash']) {
      const r = await page.evaluate(([b64, n, f, p]) =>
        window.flashBench(Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)), n, f, p), [wasm, name, frames, paced]);
      const cell = (v) => v.toFixed(3).padStart(7);
      const label = (name === 'calm' ? 'calm picture' : 'stage flash 10 Hz').padEnd(17);
      console.log(`${label}  ${(paced ? 'per display frame' : 'back to back').padEnd(17)}${cell(r.p50)} ${cell(r.p95)} ${cell(r.max)}   ${r.limited}`);
    }
  }
} finally {
  await browser.close();
}
