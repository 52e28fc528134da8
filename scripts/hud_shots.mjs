// Screenshots of the pattern area with its heads-up text, on bright and dark
// views, at the smallest and a large window, for looking at (not a test):
//   node scripts/hud_shots.mjs BUILD OUTDIR [mode,mode,…]
// Prints for each the plate's width, the text, its lines and whether it
// stays inside the plate, and the loop's two figures (the view call alone
// and the whole frame).
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { CHROMIUM_ARGS, startServer } from '../tests/browser/harness.mjs';

const [build = 'build', out = '/tmp/ondaleum-hud', modesArg] = process.argv.slice(2);
const MODES = modesArg ? modesArg.split(',') : ['water', 'turing', 'chladni', 'rose'];
const SIZES = [[800, 640], [1440, 960]];

await mkdir(out, { recursive: true });
process.env.ONDALEUM_EXE ??= join(build, 'src/ondaleum');
const server = await startServer();
const { url } = server;
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS, headless: true });
try {
  for (const [w, h] of SIZES) {
    const page = await browser.newPage({ viewport: { width: w, height: h } });
    page.on('console', (m) => { if (m.type() === 'error') console.log('page:', m.text()); });
    await page.goto(url);
    await page.waitForFunction(() => window.ondaleum?.S.version >= 1, null, { timeout: 30000 });
    await page.click('#play');
    for (const mode of MODES) {
      await page.selectOption('#visualizationMode', mode);
      await page.locator('#plateWrap').scrollIntoViewIfNeeded();
      await page.waitForTimeout(Number(process.env.SHOT_WAIT ?? 2500));
      const info = await page.evaluate(() => {
        const hud = document.getElementById('hud').getBoundingClientRect();
        const plate = document.getElementById('plate').getBoundingClientRect();
        const lh = parseFloat(getComputedStyle(document.getElementById('hud')).lineHeight);
        const loop = window.ondaleum.loop;
        return {
          plate: Math.round(plate.width), text: document.getElementById('hud').textContent,
          lines: Math.round((hud.height - 4) / lh), inside: hud.left >= plate.left && hud.right <= plate.right,
          call: loop.callMs.toFixed(1), whole: loop.emaMs.toFixed(1), fps: loop.fps.toFixed(1),
        };
      });
      const file = join(out, `${mode}-${w}x${h}.png`);
      await page.locator('#plateWrap').screenshot({ path: file });
      console.log(`${mode} ${w}×${h}: plate ${info.plate} px, "${info.text}", ${info.lines} line(s), ${info.inside ? 'inside' : 'OUTSIDE'}; call ${info.call} ms, whole ${info.whole} ms, ${info.fps} fps`);
    }
    await page.close();
  }
} finally {
  await browser.close();
  server.stop();
}
