// Writes screenshots of the main window at three widths, and of the whole
// guide at two, to look at by eye:
//
//   node scripts/screenshots.mjs OUT_DIR [build-dir]
//
// Starts `ondaleum --serve 0` from the build folder (default build/) and
// Debian's headless Chromium, as the browser tests do.
import { mkdir } from 'node:fs/promises';
import { join, resolve } from 'node:path';

const [outArg, buildArg = 'build'] = process.argv.slice(2);
if (!outArg) {
  console.error('usage: node scripts/screenshots.mjs OUT_DIR [build-dir]');
  process.exit(2);
}
const out = resolve(outArg);
process.env.ONDALEUM_EXE ??= join(resolve(buildArg), 'src/ondaleum');
const { openLab } = await import('../tests/browser/harness.mjs');

await mkdir(out, { recursive: true });
const lab = await openLab();
try {
  await lab.page.goto(lab.url);
  await lab.page.waitForFunction(() => document.getElementById('kvInt')?.textContent !== '–', null, { timeout: 15000 });
  for (const [w, h] of [[1440, 960], [900, 960], [640, 900]]) {
    await lab.page.setViewportSize({ width: w, height: h });
    await lab.page.waitForTimeout(400);
    const path = join(out, `window-${w}x${h}.png`);
    await lab.page.screenshot({ path });
    console.log(path);
  }
  await lab.page.goto(lab.url + 'guide.html');
  await lab.page.waitForFunction(() => document.documentElement.dataset.explorer === 'ready', null, { timeout: 15000 });
  for (const [w, h] of [[1440, 960], [640, 900]]) {
    await lab.page.setViewportSize({ width: w, height: h });
    await lab.page.waitForTimeout(300);
    const path = join(out, `guide-${w}.png`);
    await lab.page.screenshot({ path, fullPage: true });
    console.log(path);
  }
} finally {
  await lab.close();
}
