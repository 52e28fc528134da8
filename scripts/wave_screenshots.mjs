// Screenshots of the wave-model views on a few intervals, for looking at:
//   node scripts/wave_screenshots.mjs <build> <out-dir> [views] [intervals]
// views and intervals are comma lists (default: chladni,water,turing,resonance
// and P5-tet,P5-just,m2-tet,P8-tet); an interval may end in "-sine" for the
// sine timbre. Each shot waits `WAIT_MS` of animation; NO_WEBGL=1 hides WebGL 2,
// REDUCED=1 asks for reduced motion.
import { spawn } from 'node:child_process';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

const [build = 'build', out = '/tmp/wave-shots', viewList, intervalList] = process.argv.slice(2);
const views = (viewList ?? 'chladni,water,turing,resonance').split(',');
const intervals = (intervalList ?? 'P5-tet,P5-just,m2-tet,P8-tet').split(',');
const WAIT_MS = Number(process.env.WAIT_MS ?? 3000);
await mkdir(out, { recursive: true });

const server = spawn(join(build, 'src/ondaleum'), ['--serve', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
const url = await new Promise((resolve) => {
  let text = '';
  server.stdout.on('data', (d) => {
    text += d;
    const m = text.match(/http:\/\/127\.0\.0\.1:\d+\//);
    if (m) resolve(m[0]);
  });
});
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--no-first-run', '--autoplay-policy=no-user-gesture-required'],
});
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 1000 }, deviceScaleFactor: 2 });
  page.on('pageerror', (e) => console.error('page error:', String(e)));
  // REDUCED=1 asks for reduced motion: the views show settled stills.
  if (process.env.REDUCED) await page.emulateMedia({ reducedMotion: 'reduce' });
  // NO_WEBGL=1 shows the pages as a machine without WebGL 2 sees them.
  if (process.env.NO_WEBGL) {
    await page.addInitScript(() => {
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (type, opts) {
        return type === 'webgl2' ? null : get.call(this, type, opts);
      };
    });
  }
  await page.goto(url);
  await page.waitForFunction(() => window.ondaleum?.S.version >= 1, null, { timeout: 15000 });
  for (const iv of intervals) {
    const [id, tuning, timbre = 'harm'] = iv.split('-');
    await page.selectOption('#interval', id);
    await page.locator(`#tu-${tuning}`).check({ force: true });
    await page.locator(`#tb-${timbre}`).check({ force: true });
    for (const v of views) {
      await page.selectOption('#visualizationMode', v);
      await page.waitForTimeout(WAIT_MS);
      const file = join(out, `${v}-${iv}.png`);
      await page.locator('#plateWrap').screenshot({ path: file });
      const caption = await page.locator('#caption').textContent();
      console.log(file, '|', caption);
    }
  }
} finally {
  await browser.close();
  server.kill('SIGTERM');
}
