// Screenshots of the stage for chosen views and intervals, for looking at
// (not a test): node scripts/view_shots.mjs BUILD OUTDIR [mode,mode,…]
// Starts `ondaleum --serve 0` and headless Chromium as the browser tests do.
import { spawn } from 'node:child_process';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

const [build = 'build', out = '/tmp/ondaleum-shots', modesArg] = process.argv.slice(2);
const MODES = modesArg ? modesArg.split(',') : ['harmonograph', 'phyllotaxis', 'rose', 'spectrum', 'terrain', 'interference', 'fourier'];
const INTERVALS = [['just-P5', 'P5', 'just'], ['tet-P5', 'P5', 'tet'], ['tet-m2', 'm2', 'tet']];
const ARGS = ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run', '--disable-quic', '--autoplay-policy=no-user-gesture-required'];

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
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ARGS, headless: true });
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 960 } });
  page.on('console', (m) => { if (m.type() !== 'log') console.log('page:', m.text()); });
  await page.goto(url);
  await page.waitForFunction(() => window.ondaleum?.S.version >= 1, null, { timeout: 15000 });
  for (const [name, interval, tuning] of INTERVALS) {
    await page.selectOption('#interval', interval);
    await page.locator(`#tu-${tuning}`).check({ force: true });
    for (const mode of MODES) {
      await page.selectOption('#visualizationMode', mode);
      await page.waitForTimeout(Number(process.env.SHOT_WAIT ?? 1500));
      const caption = await page.evaluate(() => document.getElementById('caption')?.textContent ?? '');
      await page.locator('#plate').screenshot({ path: join(out, `${mode}-${name}.png`) });
      console.log(`${mode} ${name}: ${caption}`);
    }
  }
} finally {
  await browser.close();
  server.kill('SIGTERM');
}
