// The whole-track scan as the panel runs it, in headless Chromium through the
// served page: wall time from "decoded" to "done" for ten minutes of 48 kHz
// stereo on the worker, on the page thread when no worker can start, and on
// the page thread after a worker that never answers (3 s of that is the
// wait), beside the same scan run directly through the facade on the page
// thread in the same browser. Targets: worker ≤ 1.5 × direct, fallback ≤ 3 ×.
// The first round is each path's first scan in its page (a new worker; the
// direct scan's first instance); later worker rounds reuse the worker the
// previous scan finished with, as the panel does within a minute.
//
//   cmake --build <build> --target ondaleum
//   ONDALEUM_BUILD=<build> node bench/track_run_bench.mjs [rounds]   (default 3)
import { join } from 'node:path';
import { build } from 'esbuild';
import { chromium } from 'playwright-core';
import { root } from './chromium.mjs';

const out = process.env.ONDALEUM_BUILD ? join(process.cwd(), process.env.ONDALEUM_BUILD) : null;
if (!out) throw new Error('set ONDALEUM_BUILD to the build folder');
process.env.ONDALEUM_EXE ??= join(out, 'src/ondaleum');
const rounds = Number(process.argv[2] ?? 3);
const { startServer, CHROMIUM_ARGS } = await import('../tests/browser/harness.mjs');

const direct = (await build({
  entryPoints: [join(root, 'bench/track_run_bench_page.ts')], bundle: true, write: false, format: 'iife',
  target: ['es2022'], absWorkingDir: root, logLevel: 'warning',
})).outputFiles[0].text;

// Ten minutes of a two-tone chord whose level steps every 20 s.
function render() {
  const rate = 48000;
  const length = rate * 600;
  const buf = new AudioBuffer({ length, numberOfChannels: 2, sampleRate: rate });
  const block = new Float32Array(rate * 20);
  for (let c = 0; c < 2; c++) {
    for (let s = 0, k = 0; s < length; s += block.length, k++) {
      const g = 0.5 + 0.5 * (k % 2);
      for (let i = 0; i < block.length; i++) {
        const t = i / rate;
        block[i] = g * (0.2 * Math.sin(2 * Math.PI * 220 * t) + 0.1 * Math.sin(2 * Math.PI * (330 + c) * t));
      }
      buf.copyToChannel(block, c, s);
    }
  }
  window.rendered = buf;
}

const server = await startServer();
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS, headless: true });
try {
  // The panel under the page's own policy.
  const page = await (await browser.newContext({ viewport: { width: 1440, height: 960 } })).newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => window.ondaleum?.S.version >= 1, null, { timeout: 15000 });
  await page.evaluate(render);
  // The facade alone: a page of its own whose policy lets the bench inject it.
  const bare = await (await browser.newContext({ bypassCSP: true })).newPage();
  await bare.goto(server.url);
  await bare.addScriptTag({ content: direct });
  await bare.evaluate(render);

  async function viaPanel(mode) {
    await page.evaluate((m) => window.ondaleum.track.setWorker(m), mode);
    await page.evaluate(() => window.ondaleum.track.useBuffer(window.rendered, 'bench'));
    await page.waitForFunction(() => window.ondaleum.track.state() === 'ready', null, { timeout: 300000, polling: 50 });
    return page.evaluate((mode) => {
      const tr = window.ondaleum.track.trace();
      const from = tr.map((e) => e.type).lastIndexOf('decoded');
      const done = tr.slice(from).find((e) => e.type === 'done');
      if (window.ondaleum.track.path() !== (mode === 'normal' ? 'worker' : 'local')) throw new Error(`${mode}: wrong path`);
      return done.t - tr[from].t;
    }, mode);
  }

  const times = { direct: [], worker: [], absent: [], silent: [] };
  for (let r = 0; r < rounds; r++) {
    times.direct.push(await bare.evaluate(() => window.directScan(window.rendered)));
    times.worker.push(await viaPanel('normal'));
    times.absent.push(await viaPanel('absent'));
    if (r === 0) times.silent.push(await viaPanel('silent'));
  }
  const med = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
  const d = med(times.direct);
  const line = (name, a, target) => console.log(
    `${name.padEnd(50)} median ${med(a).toFixed(0).padStart(6)} ms  (${a.map((x) => x.toFixed(0)).join(', ')})`
    + (target ? `  ${(med(a) / d).toFixed(2)} × direct, target ≤ ${target} ×` : ''));
  console.log(`whole-track scan of 600 s 48 kHz stereo in headless Chromium, ${rounds} rounds, decoded → done:`);
  line('direct through the facade (page thread)', times.direct);
  line('panel, worker', times.worker, 1.5);
  line('panel, page-thread fallback (no worker)', times.absent, 3);
  line('panel, fallback after a silent worker (3 s wait)', times.silent);
  console.log(`first round: worker ${(times.worker[0] / times.direct[0]).toFixed(2)} × direct`);
} finally {
  await browser.close();
  server.stop();
}
