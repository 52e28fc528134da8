// How often each view flashes on the displayed stage in headless Chromium,
// with "Limit flashing" on and off, for two beating sounds: the Interval
// Lab's 12-TET minor second on middle C (tones, beating at 15.6 Hz), and a
// recording of 440 Hz + 445 Hz (a 5 Hz beat) played through the file
// source. The plate is reduced to the guard's cells on every display frame
// for three seconds and an independent detector (the core's, counting only)
// reports the most flashes in any one second over a quarter of a field.
// Exits with status 1 when a view flashes more than three times a second
// with the guard on.
//
//   cd build && ONDALEUM_BUILD=$PWD ONDALEUM_EXE=$PWD/src/ondaleum node ../bench/flash_views.mjs [seconds] [view,…]
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { openLab } from '../tests/browser/harness.mjs';
import { sineWav } from '../tests/browser/wav.mjs';

const seconds = Number(process.argv[2] ?? 3);
const only = process.argv[3] ? process.argv[3].split(',') : null;
const build = process.env.ONDALEUM_BUILD ?? 'build';
const { loadCore, bindFlash } = await import(join(build, 'node/core.mjs'));
const flash = bindFlash(await loadCore(await readFile(join(build, 'page/core.wasm'))));
const CELL_CSS = 341 / 16;

// The plate reduced to cols × rows on every display frame for `ms`.
async function record(page, ms) {
  return page.evaluate(async (dur) => {
    const plate = document.getElementById('plate');
    const css = plate.getBoundingClientRect().width;
    const cols = Math.min(64, Math.max(4, Math.ceil(css / (341 / 16))));
    const small = Object.assign(document.createElement('canvas'), { width: cols, height: cols });
    const x = small.getContext('2d', { willReadFrequently: true });
    x.imageSmoothingQuality = 'medium';
    const frames = [];
    const start = performance.now();
    await new Promise((done) => {
      const tick = (ts) => {
        x.drawImage(plate, 0, 0, plate.width, plate.height, 0, 0, cols, cols);
        frames.push({ t: (ts - start) / 1000, px: Array.from(x.getImageData(0, 0, cols, cols).data) });
        if (ts - start < dur) requestAnimationFrame(tick);
        else done();
      };
      requestAnimationFrame(tick);
    });
    return { css, cols, frames };
  }, ms);
}

const lin = (c) => (c <= 10 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
const lum = (px, i) => 0.2126 * lin(px[i]) + 0.7152 * lin(px[i + 1]) + 0.0722 * lin(px[i + 2]);

// The most flashes in a second, and, to show the picture was moving at all,
// the largest share of cells whose luminance moved by 0.1 or more over 0.1 s.
function flashesOf({ css, cols, frames }) {
  const meter = flash.flashGuard(cols, cols, css / cols, css / cols);
  let most = 0, moved = 0;
  for (let k = 0; k < frames.length; k++) {
    const f = frames[k];
    meter.admit(Uint8Array.from(f.px), f.t, false);
    most = Math.max(most, meter.flashes());
    const back = frames.findLast((g) => g.t <= f.t - 0.1);
    if (!back) continue;
    let n = 0;
    for (let i = 0; i < f.px.length; i += 4) if (Math.abs(lum(f.px, i) - lum(back.px, i)) >= 0.1) n++;
    moved = Math.max(moved, n / (f.px.length / 4));
  }
  meter.free();
  return { most, moved, fps: frames.length / (frames.at(-1).t - frames[0].t || 1) };
}

const lab = await openLab();
const rows = [];
let unsafe = false;
try {
  const { page } = lab;
  await page.goto(lab.url);
  await page.waitForFunction(() => window.ondaleum?.S.version >= 1, null, { timeout: 15000 });
  const modes = (await page.$$eval('#visualizationMode option', (os) => os.map((o) => [o.value, o.textContent])))
    .filter(([id]) => !only || only.includes(id));
  const sounds = {
    'm2 C4 (tones)': {
      async start() {
        await page.check('#src-tones');
        await page.selectOption('#root', '60');
        await page.selectOption('#interval', 'm2');
        await page.check('#tu-tet');
        if (!(await page.evaluate(() => window.ondaleum.S.playing))) await page.click('#play');
        await page.waitForFunction(() => window.ondaleum.S.playing);
      },
      async stop() {
        if (await page.evaluate(() => window.ondaleum.S.playing)) await page.click('#play');
      },
    },
    '5 Hz beat (file)': {
      async start() {
        await page.setInputFiles('#file', { name: 'beat.wav', mimeType: 'audio/wav', buffer: sineWav({ rate: 44100, seconds: seconds + 8, sines: [[440, 0.4], [445, 0.4]] }) });
        await page.waitForFunction(() => window.ondaleum.transport.loaded, null, { timeout: 15000 });
        await page.click('#fplay');
        await page.waitForFunction(() => window.ondaleum.transport.playing);
      },
      async stop() {
        if (await page.evaluate(() => window.ondaleum.transport.playing)) await page.click('#fplay');
      },
    },
  };
  for (const [sound, drive] of Object.entries(sounds)) {
    for (const [mode, label] of modes) {
      await page.selectOption('#visualizationMode', mode);
      await page.waitForFunction((m) => window.ondaleum.S.mode === m, mode);
      const row = { sound, view: label.trim() };
      for (const on of [false, true]) {
        // The switch sits in the Interval Lab's panel, shown with the tone source.
        await page.check('#src-tones');
        if (on) await page.check('#limitFlashing');
        else await page.uncheck('#limitFlashing');
        await drive.start();
        await page.waitForTimeout(1000);
        const limitedBefore = await page.evaluate(() => window.ondaleum.loop.flash?.limited ?? 0);
        const r = flashesOf(await record(page, seconds * 1000));
        if (process.env.SHOTS) await page.locator('#plate').screenshot({ path: `${process.env.SHOTS}/${mode}-${sound.split(' ')[0]}-${on ? 'on' : 'off'}.png` });
        if (on) row.limited = (await page.evaluate(() => window.ondaleum.loop.flash?.limited ?? 0)) - limitedBefore;
        await drive.stop();
        row[on ? 'on' : 'off'] = r.most;
        if (!on) row.moved = r.moved;
        row.fps = Math.round(r.fps);
        if (on && r.most > 3) unsafe = true;
      }
      rows.push(row);
      console.error(`${row.sound} · ${row.view}: off ${row.off}, on ${row.on}`);
    }
  }
} finally {
  await lab.close();
}

console.log(`Most flashes in any one second over a quarter of a 341 × 256 px field (${seconds} s per view, headless Chromium)`);
console.log('| sound | view | guard off | guard on | frames limited | cells moving ≥ 0.1 in 0.1 s (off) | fps |');
console.log('|---|---|---|---|---|---|---|');
for (const r of rows) {
  console.log(`| ${r.sound} | ${r.view} | ${r.off}${r.off > 3 ? ' (exceeds)' : ''} | ${r.on} | ${r.limited} | ${Math.round(100 * r.moved)} % | ${r.fps} |`);
}
process.exit(unsafe ? 1 : 0);
