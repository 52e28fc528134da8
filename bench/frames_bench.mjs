// Displayed frames of every view in the real page in headless Chromium at
// 1440 × 960 while a 12-TET minor second sounds, measured from outside the
// render loop (the interval between display callbacks of a second observer),
// beside what the loop itself reports: the tier it settled on, its figure
// for the whole frame and for the view's call alone. Quiet: it starts no
// load of its own, so run it on an otherwise idle machine.
//
//   node bench/frames_bench.mjs BUILD [settle seconds] [measure seconds] [view,view,…]   (default 8 and 4 s, all views)
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { CHROMIUM_ARGS, startServer } from '../tests/browser/harness.mjs';

const [build = 'build', settleArg = '8', measureArg = '4', only] = process.argv.slice(2);
const settle = Number(settleArg) * 1000;
const measure = Number(measureArg) * 1000;
const NAMES = ['Low', 'Medium', 'High', 'Ultra'];

process.env.ONDALEUM_EXE ??= join(build, 'src/ondaleum');
const server = await startServer();
const { url } = server;
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS, headless: true });
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 960 } });
  await page.goto(url);
  await page.waitForFunction(() => window.ondaleum?.S.version >= 1, null, { timeout: 30000 });
  await page.selectOption('#interval', 'm2');
  await page.locator('#tu-tet').check({ force: true });
  await page.click('#play');
  const views = only ? only.split(',') : await page.evaluate(() =>
    [...document.querySelectorAll('#visualizationMode option')].map((o) => o.value));
  console.log('view            p50 ms  p95 ms     fps  tier    loop: whole p50/p95 ms  call ms');
  for (const view of views) {
    await page.selectOption('#visualizationMode', view);
    await page.locator('#plateWrap').scrollIntoViewIfNeeded();
    await page.waitForTimeout(settle);
    const r = await page.evaluate((ms) => new Promise((done) => {
      const gaps = [];
      let last = 0;
      const end = performance.now() + ms;
      const tick = (ts) => {
        if (last) gaps.push(ts - last);
        last = ts;
        const loop = window.ondaleum.loop;
        if (ts < end) requestAnimationFrame(tick);
        // callMs is absent where the loop measured only the call (emaMs then is that).
        else done({ gaps, tier: window.ondaleum.S.tier, call: loop.callMs ?? loop.emaMs, ring: loop.ring });
      };
      requestAnimationFrame(tick);
    }), measure);
    const sorted = (a) => a.slice().sort((x, y) => x - y);
    const at = (a, q) => a[Math.min(a.length - 1, Math.floor(q * a.length))];
    const g = sorted(r.gaps);
    const ring = sorted(r.ring);
    const fps = (1000 * r.gaps.length) / r.gaps.reduce((s, x) => s + x, 0);
    console.log(`${view.padEnd(15)} ${at(g, 0.5).toFixed(1).padStart(6)} ${at(g, 0.95).toFixed(1).padStart(7)} ${fps.toFixed(1).padStart(7)}  ${NAMES[r.tier].padEnd(6)}  ${at(ring, 0.5).toFixed(1).padStart(17)} / ${at(ring, 0.95).toFixed(1).padEnd(6)} ${r.call.toFixed(1).padStart(6)}`);
  }
} finally {
  await browser.close();
  server.stop();
}
