// How faithfully ways of reducing the stage to the flash guard's cells read
// the real views, in headless Chromium, while a 5 Hz beat (440 Hz + 445 Hz)
// plays through the file source with "Limit flashing" off. On every display
// frame the plate is reduced four ways:
//
//   every pixel   mip-mapped straight to the grid (the reference: too slow per frame)
//   picked        16 pixels per cell on a lattice, then mip-mapped (the guard's way)
//   filtered      bilinear to four times the grid, then mip-mapped
//   sparse        bilinear to twice the grid, then halved
//
// and each way is scored against the reference: the largest flashes a
// counting detector reads in any second (a way that reads flashes the
// reference does not would limit frames for nothing), the 99th percentile
// of its luminance error per cell, and of its frame-to-frame noise (the
// change of that error from one frame to the next, which is what reads as
// flicker).
//
//   cd build && ONDALEUM_BUILD=$PWD ONDALEUM_EXE=$PWD/src/ondaleum node ../bench/flash_sampling.mjs [seconds] [view,…]
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { openLab } from '../tests/browser/harness.mjs';
import { sineWav } from '../tests/browser/wav.mjs';

const seconds = Number(process.argv[2] ?? 3);
const only = process.argv[3] ? process.argv[3].split(',') : null;
const build = process.env.ONDALEUM_BUILD ?? 'build';
const { loadCore, bindFlash } = await import(join(build, 'node/core.mjs'));
const flash = bindFlash(await loadCore(await readFile(join(build, 'page/core.wasm'))));
const WAYS = ['every pixel', 'picked', 'filtered', 'sparse'];

async function record(page, ms) {
  return page.evaluate(async (dur) => {
    const plate = document.getElementById('plate');
    const css = plate.getBoundingClientRect().width;
    const n = Math.min(64, Math.max(4, Math.ceil(css / (341 / 16))));
    const surface = (side, quality) => {
      const c = Object.assign(document.createElement('canvas'), { width: side, height: side });
      const x = c.getContext('2d');
      x.globalCompositeOperation = 'copy';
      x.imageSmoothingEnabled = !!quality;
      if (quality) x.imageSmoothingQuality = quality;
      return x;
    };
    // Each way is a chain of scalings from the plate; the last surface is read.
    const ways = [
      [surface(n, 'medium')],
      [surface(4 * n, null), surface(n, 'medium')],
      [surface(4 * n, 'low'), surface(n, 'medium')],
      [surface(2 * n, 'low'), surface(n, 'low')],
    ];
    const frames = [];
    const start = performance.now();
    await new Promise((done) => {
      const tick = (ts) => {
        frames.push({
          t: (ts - start) / 1000,
          px: ways.map((chain) => {
            let from = plate;
            for (const x of chain) {
              x.drawImage(from, 0, 0, from.width, from.height, 0, 0, x.canvas.width, x.canvas.height);
              from = x.canvas;
            }
            return Array.from(chain.at(-1).getImageData(0, 0, n, n).data);
          }),
        });
        if (ts - start < dur) requestAnimationFrame(tick);
        else done();
      };
      requestAnimationFrame(tick);
    });
    return { css, n, frames };
  }, ms);
}

const lin = (c) => (c <= 10 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
const lum = (px, i) => 0.2126 * lin(px[i]) + 0.7152 * lin(px[i + 1]) + 0.0722 * lin(px[i + 2]);
const p99 = (v) => v.sort((a, b) => a - b)[Math.floor(0.99 * v.length)] ?? 0;

function score({ css, n, frames }, w) {
  const meter = flash.flashGuard(n, n, css / n, css / n);
  let most = 0;
  const err = [];
  const noise = [];
  for (let k = 0; k < frames.length; k++) {
    const [ref, px] = [frames[k].px[0], frames[k].px[w]];
    meter.admit(Uint8Array.from(px), frames[k].t, false);
    most = Math.max(most, meter.flashes());
    for (let i = 0; i < px.length; i += 4) {
      const e = lum(px, i) - lum(ref, i);
      err.push(Math.abs(e));
      if (k > 0) noise.push(Math.abs(e - (lum(frames[k - 1].px[w], i) - lum(frames[k - 1].px[0], i))));
    }
  }
  meter.free();
  return { most, err: p99(err), noise: p99(noise) };
}

const lab = await openLab();
const rows = [];
try {
  const { page } = lab;
  await page.setViewportSize({ width: 1900, height: 1300 });
  await page.goto(lab.url);
  await page.waitForFunction(() => window.ondaleum?.S.version >= 1, null, { timeout: 15000 });
  const modes = (await page.$$eval('#visualizationMode option', (os) => os.map((o) => [o.value, o.textContent.trim()])))
    .filter(([id]) => !only || only.includes(id));
  await page.check('#src-tones');
  await page.uncheck('#limitFlashing');
  await page.setInputFiles('#file', { name: 'beat.wav', mimeType: 'audio/wav', buffer: sineWav({ rate: 44100, seconds: modes.length * (seconds + 2) + 10, sines: [[440, 0.4], [445, 0.4]] }) });
  await page.waitForFunction(() => window.ondaleum.transport.loaded, null, { timeout: 15000 });
  await page.click('#fplay');
  for (const [mode, label] of modes) {
    await page.selectOption('#visualizationMode', mode);
    await page.waitForTimeout(800);
    const rec = await record(page, seconds * 1000);
    rows.push({ label, n: rec.n, ways: WAYS.map((_, w) => score(rec, w)) });
    console.error(`${label}: done`);
  }
} finally {
  await lab.close();
}

console.log(`Reductions of the stage against every pixel (${seconds} s per view, 5 Hz beat, grid of ${rows[0]?.n ?? '?'} cells a side)`);
console.log('flashes read / luminance error p99 / frame-to-frame noise p99');
console.log(`| view | ${WAYS.join(' | ')} |`);
console.log(`|---|${WAYS.map(() => '---').join('|')}|`);
for (const r of rows) {
  console.log(`| ${r.label} | ${r.ways.map((s) => `${s.most} / ${s.err.toFixed(3)} / ${s.noise.toFixed(3)}`).join(' | ')} |`);
}
