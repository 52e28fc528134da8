// The render loop's own cost per frame in headless Chromium, with an empty
// view: everything a display callback does around the view's frame (timing,
// tier control, symmetry cadence, overlay and readout checks). Two drives:
// back-to-back callbacks for a tight per-frame figure, and real display
// callbacks (requestAnimationFrame) for the cost inside each refresh.
//
//   node bench/loop_overhead.mjs [frames]
import { build } from 'esbuild';
import { chromium } from 'playwright-core';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const frames = Number(process.argv[2] ?? 200000);

const bundle = await build({
  stdin: {
    contents: `
      export { createLoop } from './app/loop-core';
      export { createState } from './base/state';
      export { createStore } from './base/store';
      export { createRegistry, registerView } from './views/registry';
      export { createLogger } from './base/log';`,
    resolveDir: root,
    loader: 'ts',
  },
  bundle: true, minify: true, format: 'iife', globalName: 'LoopBench', target: ['es2022'], write: false,
});

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--no-first-run'],
});
try {
  const page = await browser.newPage();
  await page.setContent('<canvas id="plate" width="600" height="600"></canvas><canvas id="overlay" width="600" height="600"></canvas>');
  await page.evaluate(bundle.outputFiles[0].text);
  const result = await page.evaluate(async (n) => {
    const { createLoop, createState, createStore, createRegistry, registerView, createLogger } = window.LoopBench;
    const S = createState();
    const log = createLogger('Ondaleum:');
    const views = createRegistry();
    registerView(views, S.mode, { frame() {} });
    // The loop needs only the background colour and the tier names of the core's tables.
    const tables = { TIERS: [{ name: 'Low' }, { name: 'Medium' }, { name: 'High' }, { name: 'Ultra' }], PAL: { bg: '#0b0f17' } };
    const deps = { store: createStore(S, log.warn), views, tables, log, overlays: () => ({ overlay() {}, classify: () => null }) };
    const mk = (request) => ({
      clock: () => performance.now(),
      request,
      pageVisible: () => true,
      plate: document.getElementById('plate'),
      overlay: document.getElementById('overlay'),
      makeSurface: (w, h) => Object.assign(document.createElement('canvas'), { width: w, height: h }),
      pixelRatio: () => 1,
      hud: () => {},
      tonesSounding: () => false,
      fileSounding: () => false,
      fileTick() {},
      toneTick() {},
      refresh() {},
    });

    // Back to back: the next callback is called as soon as it is requested.
    let next = null;
    const tight = createLoop(mk((cb) => { next = cb; }), deps);
    tight.kick();
    let ts = 1;
    for (let i = 0; i < 2000; i++) { const cb = next; next = null; cb((ts += 16.7)); } // warm-up
    const t0 = performance.now();
    for (let i = 0; i < n; i++) { const cb = next; next = null; cb((ts += 16.7)); }
    const tightUs = ((performance.now() - t0) * 1000) / n;

    // Real display callbacks: time spent inside each callback.
    const inside = [];
    await new Promise((done) => {
      let loop = null;
      let count = 0;
      loop = createLoop(mk((cb) => requestAnimationFrame((t) => {
        if (count++ >= 600) { done(); return; }
        const a = performance.now();
        cb(t);
        inside.push(performance.now() - a);
      })), deps);
      loop.kick();
    });
    const meanUs = (inside.reduce((a, b) => a + b, 0) / inside.length) * 1000;
    inside.sort((a, b) => a - b);
    return {
      meanUs,
      tightUs,
      rafMedianUs: inside[inside.length >> 1] * 1000,
      rafP95Us: inside[Math.floor(inside.length * 0.95)] * 1000,
      rafFrames: inside.length,
      errors: log.messages().messages.length,
    };
  }, frames);
  console.log(`loop overhead, empty view, headless Chromium`);
  console.log(`  back-to-back callbacks: ${frames} frames, ${result.tightUs.toFixed(2)} µs/frame`);
  console.log(`  display callbacks:      ${result.rafFrames} frames, mean ${result.meanUs.toFixed(1)} µs, median ${result.rafMedianUs.toFixed(1)} µs, p95 ${result.rafP95Us.toFixed(1)} µs inside the callback (clock resolution applies)`);
  if (result.errors) console.log(`  logged errors: ${result.errors}`);
} finally {
  await browser.close();
}
