// The live analysis of a playing file in headless Chromium: its cost per
// display frame (the analysis every frame, the feature capture on every
// fourth), and, through the served page, the time from picking a ten-minute
// 48 kHz stereo WAV to its first analysed frame.
//
//   ONDALEUM_BUILD=<build> node bench/live_bench.mjs [frames]   (default 3000)
import { readFile, writeFile, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { benchPage } from './chromium.mjs';

const out = process.env.ONDALEUM_BUILD ? join(process.cwd(), process.env.ONDALEUM_BUILD) : null;
if (!out) throw new Error('set ONDALEUM_BUILD to the build folder');
const frames = Number(process.argv[2] ?? 3000);
const pct = (r) => `p50 ${r.p50.toFixed(3)} ms  p95 ${r.p95.toFixed(3)} ms  mean ${r.mean.toFixed(3)} ms`;

const wasm = await readFile(join(out, 'page/core.wasm'));
const { browser, page } = await benchPage('live_bench_page.ts');
try {
  const r = await page.evaluate(async ([b64, n]) => {
    const bytes = Uint8Array.from(atob(b64), (ch) => ch.charCodeAt(0));
    return window.liveBench(bytes, n);
  }, [wasm.toString('base64'), frames]);
  console.log(`live analysis per frame (${frames} frames, 24 peaks of a two-tone chord): ${pct(r.analyse)}  (target p95 < 0.3 ms)`);
  console.log(`feature capture, every fourth frame:                        ${pct(r.capture)}`);
} finally {
  await browser.close();
}

// Decode to first live frame, in the served page.
process.env.ONDALEUM_EXE ??= join(out, 'src/ondaleum');
const { openLab } = await import('../tests/browser/harness.mjs');
const dir = await mkdtemp(join(tmpdir(), 'ondaleum-live-'));
const lab = await openLab();
try {
  const rate = 48000, n = rate * 600;
  const wav = Buffer.alloc(44 + 4 * n);
  wav.write('RIFF', 0); wav.writeUInt32LE(36 + 4 * n, 4); wav.write('WAVEfmt ', 8); wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20); wav.writeUInt16LE(2, 22); wav.writeUInt32LE(rate, 24); wav.writeUInt32LE(rate * 4, 28);
  wav.writeUInt16LE(4, 32); wav.writeUInt16LE(16, 34); wav.write('data', 36); wav.writeUInt32LE(4 * n, 40);
  for (let i = 0; i < n; i++) {
    const t = i / rate;
    wav.writeInt16LE(Math.round(9000 * Math.sin(2 * Math.PI * 261.63 * t)), 44 + 4 * i);
    wav.writeInt16LE(Math.round(9000 * Math.sin(2 * Math.PI * 392 * t)), 46 + 4 * i);
  }
  const path = join(dir, 'ten-minutes.wav');
  await writeFile(path, wav);
  await lab.page.goto(lab.url);
  await lab.page.waitForFunction(() => window.ondaleum?.S.version >= 1);
  await lab.page.evaluate(() => {
    window.benchT = {};
    document.getElementById('file').addEventListener('change', () => { window.benchT.picked = performance.now(); });
  });
  await lab.page.setInputFiles('#file', path);
  await lab.page.waitForFunction(() => !document.getElementById('fplay').disabled, null, { timeout: 120000 });
  const decoded = await lab.page.evaluate(() => performance.now() - window.benchT.picked);
  await lab.page.click('#fplay');
  const clicked = await lab.page.evaluate(() => performance.now());
  await lab.page.waitForFunction(() => window.ondaleum.S.pcs.length > 0, null, { polling: 'raf', timeout: 30000 });
  const heard = await lab.page.evaluate((c) => performance.now() - c, clicked);
  console.log(`10-minute 48 kHz stereo WAV: picked to decoded ${decoded.toFixed(0)} ms (with the integrity check); Play to first live frame ${heard.toFixed(0)} ms`);
} finally {
  await lab.close();
  await rm(dir, { recursive: true, force: true });
}
