// Screenshots of the stage for chosen views and intervals, and while a
// generated recording plays, for looking at (not a test):
//   node scripts/view_shots.mjs BUILD OUTDIR [mode,mode,…]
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

/** 16-bit mono WAV: C4 and E4 with six harmonics each, a little noise, a slow swell. */
function recording(seconds = 12, rate = 44100) {
  const n = rate * seconds;
  const data = Buffer.alloc(44 + 2 * n);
  data.write('RIFF', 0, 'latin1');
  data.writeUInt32LE(36 + 2 * n, 4);
  data.write('WAVEfmt ', 8, 'latin1');
  data.writeUInt32LE(16, 16);
  data.writeUInt16LE(1, 20);
  data.writeUInt16LE(1, 22);
  data.writeUInt32LE(rate, 24);
  data.writeUInt32LE(2 * rate, 28);
  data.writeUInt16LE(2, 32);
  data.writeUInt16LE(16, 34);
  data.write('data', 36, 'latin1');
  data.writeUInt32LE(2 * n, 40);
  let seed = 1;
  for (let i = 0; i < n; i++) {
    const t = i / rate;
    let v = 0;
    for (const f of [261.63, 329.63]) for (let h = 1; h <= 6; h++) v += Math.sin(2 * Math.PI * f * h * t) / h;
    seed = (seed * 1103515245 + 12345) >>> 0;
    v = 0.06 * v * (0.6 + 0.4 * Math.sin(t)) + 0.01 * (seed / 2 ** 32 - 0.5);
    data.writeInt16LE(Math.max(-32768, Math.min(32767, Math.round(v * 32767))), 44 + 2 * i);
  }
  return data;
}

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
  await page.setInputFiles('#file', { name: 'chord.wav', mimeType: 'audio/wav', buffer: recording() });
  await page.waitForFunction(() => window.ondaleum.transport?.loaded, null, { timeout: 60000 }).catch(async (e) => {
    console.log('file label:', await page.locator('#fname').textContent());
    throw e;
  });
  await page.click('#fplay');
  for (const mode of MODES) {
    await page.selectOption('#visualizationMode', mode);
    await page.waitForTimeout(Number(process.env.SHOT_WAIT ?? 1500));
    const caption = await page.evaluate(() => document.getElementById('caption')?.textContent ?? '');
    await page.locator('#plate').screenshot({ path: join(out, `${mode}-file.png`) });
    console.log(`${mode} file: ${caption}`);
  }
} finally {
  await browser.close();
  server.kill('SIGTERM');
}
