// Keeping results through the browser's download: the stage as a PNG, the
// track's table as CSV and its analysis as the command line's JSON record.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtemp, readFile, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openLab } from './harness.mjs';

let lab;
before(async () => {
  lab = await openLab();
  await lab.page.goto(lab.url);
  await lab.page.waitForFunction(() => window.ondaleum?.loop && document.getElementById('hud')?.textContent !== 'starting…');
});
after(async () => { await lab?.close(); });

/** Decodes PNG bytes in the page: its size and how many distinct colours a sample of it holds. */
async function pictureOf(page, bytes) {
  return page.evaluate(async (b64) => {
    const bin = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const img = await createImageBitmap(new Blob([bin], { type: 'image/png' }));
    const c = new OffscreenCanvas(img.width, img.height);
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, img.width, img.height).data;
    const colours = new Set();
    for (let i = 0; i < px.length; i += 4 * 97) colours.add((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
    return { width: img.width, height: img.height, colours: colours.size };
  }, Buffer.from(bytes).toString('base64'));
}

test('"Save image" downloads the stage at its drawing size, named after the source and view', async () => {
  const { page } = lab;
  await page.selectOption('#visualizationMode', 'chladni');
  await page.waitForTimeout(600);
  const size = await page.evaluate(() => {
    const c = document.getElementById('plate');
    return { width: c.width, height: c.height };
  });
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#saveImage')]);
  assert.equal(download.suggestedFilename(), 'Interval Lab · Chladni sand.png');
  const picture = await pictureOf(page, await readFile(await download.path()));
  assert.deepEqual({ width: picture.width, height: picture.height }, size);
  assert.ok(picture.colours > 8, `a drawn picture, not a blank one (${picture.colours} colours)`);
  await page.waitForFunction(() => document.getElementById('saveImageStatus').textContent.startsWith('Handed'));
  assert.equal(await page.textContent('#saveImageStatus'), 'Handed “Interval Lab · Chladni sand.png” to the browser’s downloads.');
});

/** Deep equality, numbers to a relative 1e-9. */
function same(a, b, path) {
  if (typeof a === 'number' && typeof b === 'number') {
    assert.ok(Math.abs(a - b) <= 1e-9 * Math.max(1, Math.abs(a), Math.abs(b)), `${path}: ${a} vs ${b}`);
  } else if (a && b && typeof a === 'object' && typeof b === 'object') {
    assert.deepEqual(Object.keys(a), Object.keys(b), path);
    for (const k of Object.keys(a)) same(a[k], b[k], `${path}.${k}`);
  } else {
    assert.equal(a, b, path);
  }
}

/** Waits for the track panel to show a result. */
const ready = (page) => page.waitForFunction(() => window.ondaleum.track.state() === 'ready', null, { timeout: 120000 });

async function saved(page, button) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
  return { name: download.suggestedFilename(), text: await readFile(await download.path(), 'utf8') };
}

test('"Save values (CSV)" of the example track holds the table the panel shows', async () => {
  const { page } = lab;
  await page.click('#trDemo');
  await ready(page);
  const csv = await saved(page, '#trSaveCsv');
  assert.equal(csv.name, 'Example track · values per second.csv');
  const lines = csv.text.trimEnd().split('\n');
  assert.equal(lines[0], 'Time,Harmony,Band,Pitches / interval,Roughest pair (share),Clipped samples');
  assert.equal(lines.length, 21);

  await page.evaluate(() => {
    document.getElementById('analysis').open = true;
    document.getElementById('trValues').open = true;
  });
  await page.waitForFunction(() => document.querySelectorAll('#trTable tbody tr').length === 20);
  const table = await page.$$eval('#trTable tbody tr', (rows) =>
    rows.map((r) => [...r.cells].map((c) => c.textContent.replace(/\u00a0/g, ''))));
  const parse = (line) => [...line.matchAll(/("([^"]|"")*"|[^,]*)(,|$)/g)].slice(0, 6)
    .map((m) => m[1].replace(/^"|"$/g, '').replace(/""/g, '"'));
  const plain = (rows) => rows.map((cells) => cells.map((c) => c.replace(/\u00a0/g, '')));
  assert.deepEqual(plain(lines.slice(1).map(parse)), table);
  assert.match(await page.textContent('#trSaveStatus'), /^Handed “Example track · values per second\.csv” to the browser’s downloads\.$/);
});

test('"Save analysis (JSON)" is the record `ondaleum analyze` prints for the same samples', async () => {
  const { page } = lab;
  const seconds = 6;
  const rate = 48000;
  const samples = await page.evaluate(([seconds, rate]) => {
    const buf = new AudioBuffer({ length: seconds * rate, numberOfChannels: 2, sampleRate: rate });
    for (let c = 0; c < 2; c++) {
      const x = buf.getChannelData(c);
      for (let i = 0; i < x.length; i++) {
        const t = i / rate;
        x[i] = 0.3 * Math.sin(2 * Math.PI * 261.63 * t) + 0.2 * Math.sin(2 * Math.PI * (c ? 392 : 329.63) * t);
      }
    }
    window.savedBuffer = buf;
    window.ondaleum.track.useBuffer(buf, 'chord');
    const b64 = (a) => btoa(String.fromCharCode(...new Uint8Array(a.buffer)));
    const out = [];
    for (let c = 0; c < 2; c++) {
      const x = buf.getChannelData(c);
      const parts = [];
      for (let s = 0; s < x.length; s += 8192) parts.push(b64(x.slice(s, s + 8192)));
      out.push(parts);
    }
    return out;
  }, [seconds, rate]);
  await ready(page);
  const json = await saved(page, '#trSaveJson');
  assert.ok(json.text.endsWith('}\n') && json.text.indexOf('\n') === json.text.length - 1, 'one JSON line');

  // The same samples as a 32-bit float WAV, analysed by the command line.
  const chans = samples.map((parts) => new Float32Array(Buffer.concat(parts.map((p) => Buffer.from(p, 'base64'))).buffer.slice(0)));
  const n = chans[0].length;
  const data = Buffer.alloc(n * 8);
  for (let i = 0; i < n; i++) { data.writeFloatLE(chans[0][i], 8 * i); data.writeFloatLE(chans[1][i], 8 * i + 4); }
  const head = Buffer.alloc(44);
  head.write('RIFF', 0); head.writeUInt32LE(36 + data.length, 4); head.write('WAVE', 8); head.write('fmt ', 12);
  head.writeUInt32LE(16, 16); head.writeUInt16LE(3, 20); head.writeUInt16LE(2, 22); head.writeUInt32LE(rate, 24);
  head.writeUInt32LE(rate * 8, 28); head.writeUInt16LE(8, 32); head.writeUInt16LE(32, 34); head.write('data', 36);
  head.writeUInt32LE(data.length, 40);
  const dir = await mkdtemp(join(tmpdir(), 'ondaleum-save-'));
  const wav = join(dir, 'chord.wav');
  await writeFile(wav, Buffer.concat([head, data]));
  const cli = JSON.parse(execFileSync(process.env.ONDALEUM_EXE, ['analyze', wav], { encoding: 'utf8' }));
  const page_ = JSON.parse(json.text);
  // Where the file came from (and the scope line that names it) and how long
  // the scan took are the only differences; numbers agree to the last few
  // bits (core.wasm and the native build sum in different orders).
  for (const o of [cli, page_]) {
    delete o.file; delete o.format; delete o.ms; delete o.verdict?.method; delete o.texts?.scope;
  }
  same(page_, cli, '');
});

/** A 16-bit mono WAV of f(t) in full-scale units, quantised and clamped as a recorder does. */
function pcm16(f, { rate = 44100, seconds = 4 } = {}) {
  const n = rate * seconds;
  const b = Buffer.alloc(44 + 2 * n);
  b.write('RIFF', 0); b.writeUInt32LE(36 + 2 * n, 4); b.write('WAVE', 8); b.write('fmt ', 12);
  b.writeUInt32LE(16, 16); b.writeUInt16LE(1, 20); b.writeUInt16LE(1, 22); b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate * 2, 28); b.writeUInt16LE(2, 32); b.writeUInt16LE(16, 34); b.write('data', 36);
  b.writeUInt32LE(2 * n, 40);
  for (let i = 0; i < n; i++) b.writeInt16LE(Math.max(-32768, Math.min(32767, Math.round(f(i / rate) * 32768))), 44 + 2 * i);
  return b;
}

test('16-bit files: the window and the command line give the same clip record, and quantised crests are clean', async () => {
  const { page } = lab;
  const tau = 2 * Math.PI;
  const dB = (d) => 10 ** (d / 20);
  const cases = [
    // Driven twice past full scale under a slow swell: runs of many lengths on both sides.
    ['clipped.wav', (t) => 2 * (0.6 + 0.4 * Math.sin(tau * 0.5 * t)) * Math.sin(tau * 220 * t), 'Distorted'],
    // A logarithmic sweep 20 Hz → 2 kHz: its slow start has crests of several equal samples.
    ['sweep.wav', (t) => dB(-6) * Math.sin(tau * 20 * 4 / Math.log(100) * (100 ** (t / 4) - 1)), 'Clean'],
    ['sine.wav', (t) => dB(-1) * Math.sin(tau * 30 * t), 'Clean'],
  ];
  const dir = await mkdtemp(join(tmpdir(), 'ondaleum-pcm16-'));
  for (const [name, f, level] of cases) {
    const bytes = pcm16(f);
    const path = join(dir, name);
    await writeFile(path, bytes);
    await page.setInputFiles('#file', { name, mimeType: 'audio/wav', buffer: bytes });
    await page.waitForFunction((n) => document.getElementById('fname').textContent.startsWith(`${n} ·`)
      && window.ondaleum.track.state() === 'ready', name, { timeout: 120000 });
    const win = JSON.parse((await saved(page, '#trSaveJson')).text);
    const cli = JSON.parse(execFileSync(process.env.ONDALEUM_EXE, ['analyze', path], { encoding: 'utf8' }));
    assert.equal(win.integrity.level, level, name);
    assert.equal(cli.integrity.level, level, name);
    assert.deepEqual(win.integrity.flags, cli.integrity.flags, name);
    assert.deepEqual(win.clipped, cli.clipped, name);
    assert.deepEqual(win.seconds.clip, cli.seconds.clip, name);
    assert.ok(Math.abs(win.integrity.peakDb - cli.integrity.peakDb) < 1e-3, name);
  }
});
