// A long recording picked in headless Chromium: a long PCM WAV, FLAC or Ogg
// Vorbis, or an AIFF, is decoded in pieces, which must give the very samples the
// engine gives for the whole file, and ten minutes of 48 kHz stereo of each
// go from the pick to "ready" without a page-thread task over 50 ms.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { cpus, loadavg, tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { openBundle, openLab } from './harness.mjs';
import { tenMinuteAs, tenMinuteWav } from './wav.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');
const closers = [];
after(async () => { for (const close of closers) await close(); });

/**
 * A WAV of `frames` frames of noise that reaches both ends of the format's
 * range, and where its samples lie (as the core's header reader says).
 * `format`: 1 integer PCM, 3 float; `extensible` wraps it in the extensible
 * form; `unwritten` leaves the data length as a streaming writer does.
 */
function wav({ format = 1, bits = 16, channels = 2, rate = 48000, frames = 10_000, extensible = false, unwritten = false }) {
  const width = bits / 8, frameBytes = width * channels, bytes = frames * frameBytes;
  const fmtLen = extensible ? 40 : 16;
  const b = Buffer.alloc(12 + 8 + fmtLen + 8 + bytes);
  b.write('RIFF', 0, 'latin1'); b.writeUInt32LE(b.length - 8, 4); b.write('WAVEfmt ', 8, 'latin1');
  b.writeUInt32LE(fmtLen, 16); b.writeUInt16LE(extensible ? 0xfffe : format, 20); b.writeUInt16LE(channels, 22);
  b.writeUInt32LE(rate, 24); b.writeUInt32LE(rate * frameBytes, 28); b.writeUInt16LE(frameBytes, 32); b.writeUInt16LE(bits, 34);
  if (extensible) {
    b.writeUInt16LE(22, 36); b.writeUInt16LE(bits, 38); b.writeUInt32LE(channels === 2 ? 3 : 0, 40);
    b.writeUInt16LE(format, 44);
    Buffer.from('000000001000800000aa00389b71', 'hex').copy(b, 46);
  }
  const data = 20 + fmtLen;
  b.write('data', data, 'latin1'); b.writeUInt32LE(unwritten ? 0xffffffff : bytes, data + 4);
  let seed = 12345;
  const next = () => (seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32;
  for (let i = 0, at = data + 8; i < frames * channels; i++, at += width) {
    const u = i < 4 ? [0, 1, 0.5, 0.25][i] : next();  // both ends of the range come first
    if (format === 3) b.writeFloatLE(2 * u - 1, at);
    else if (bits === 8) b.writeUInt8(Math.min(255, Math.floor(256 * u)), at);
    else b.writeIntLE(Math.min(2 ** (bits - 1) - 1, Math.floor(2 ** bits * u) - 2 ** (bits - 1)), at, width);
  }
  return { bytes: b, samples: { fmtAt: 12, fmtBytes: 8 + fmtLen, at: data + 8, bytes, frameBytes, channels }, rate };
}

test('decoded in pieces, a WAV gives the same samples as decoded whole, at its own rate', async () => {
  const { browser, page } = await openBundle(root, 'tests/browser/decode_pieces_page.ts');
  closers.push(() => browser.close());
  const cases = [
    ['16-bit stereo', {}],
    ['8-bit mono at 22.05 kHz', { bits: 8, channels: 1, rate: 22050 }],
    ['24-bit mono at 96 kHz', { bits: 24, channels: 1, rate: 96000 }],
    ['32-bit integer stereo', { bits: 32 }],
    ['float stereo at 44.1 kHz', { format: 3, bits: 32, rate: 44100 }],
    ['extensible 24-bit, three channels', { bits: 24, channels: 3, extensible: true }],
    ['length never written', { unwritten: true }],
    ['shorter than one piece', { frames: 1000 }],
  ];
  for (const [what, options] of cases) {
    const { bytes, samples, rate } = wav(options);
    const r = await page.evaluate(([b64, s, rate]) =>
      window.comparePieces(Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)), s, rate, 4096), [bytes.toString('base64'), samples, rate]);
    const frames = options.frames ?? 10_000;
    assert.deepEqual(r, { length: frames, channels: options.channels ?? 2, rate, piecesLength: frames, firstDifference: -1 }, what);
  }
});

/**
 * A FLAC of `frames` frames of noise written by sox (`level` 0 gives blocks
 * of 1 152 samples, 5 of 4 096), optionally behind an ID3v2 tag of `tag`
 * bytes or with a padding block of `padding` bytes after STREAMINFO.
 */
async function flac(dir, { bits = 16, channels = 2, rate = 48000, frames = 100_000, level = 5, tag = 0, padding = 0 }) {
  const path = join(dir, `noise-${bits}-${channels}-${rate}-${level}.flac`);
  execFileSync('sox', ['-q', '-r', String(rate), '-c', String(channels), '-n', '-b', String(bits), '-C', String(level),
    path, 'synth', `${frames}s`, 'whitenoise', 'gain', '-1']);
  let b = await readFile(path);
  if (padding) {
    // After STREAMINFO (4 + 34 bytes after "fLaC"), which sox never makes the last block.
    const block = Buffer.alloc(4 + padding);
    block.writeUInt32BE(0x01000000 | padding, 0);
    b = Buffer.concat([b.subarray(0, 42), block, b.subarray(42)]);
  }
  if (tag) {
    const head = Buffer.from([0x49, 0x44, 0x33, 4, 0, 0, (tag >> 21) & 127, (tag >> 14) & 127, (tag >> 7) & 127, tag & 127]);
    b = Buffer.concat([head, Buffer.alloc(tag), b]);
  }
  return b;
}

/**
 * A FLAC of verbatim frames of the given block sizes, numbered by sample
 * (variable blocks, which sox does not write): 16-bit stereo noise at 48 kHz.
 */
function variableFlac(blocks) {
  const crc = (b, poly, bits) => {
    let c = 0;
    for (const x of b) {
      c ^= x << (bits - 8);
      for (let k = 0; k < 8; k++) c = c & (1 << (bits - 1)) ? ((c << 1) ^ poly) & ((1 << bits) - 1) : (c << 1) & ((1 << bits) - 1);
    }
    return c;
  };
  const total = blocks.reduce((a, n) => a + n, 0);
  const info = Buffer.alloc(34);
  info.writeUInt16BE(Math.min(...blocks), 0); info.writeUInt16BE(Math.max(...blocks), 2);
  // 48 000 Hz (20 bits), 2 channels (3 bits: 1), 16 bits (5 bits: 15), total (36 bits).
  info.writeUInt32BE(48000 << 12 | 1 << 9 | 15 << 4 | Math.floor(total / 2 ** 32), 10);
  info.writeUInt32BE(total >>> 0, 14);
  const parts = [Buffer.from('fLaC\x80\0\0\x22', 'latin1'), info];
  let seed = 7, sample = 0;
  for (const n of blocks) {
    const num = [];  // the sample number, coded as UTF-8 codes a character
    if (sample < 0x80) num.push(sample);
    else {
      let extra = 1;
      while (sample >= 2 ** (5 * extra + 6)) extra++;
      num.push((0xff00 >> (extra + 1)) & 0xff | Math.floor(sample / 2 ** (6 * extra)));
      for (let k = extra - 1; k >= 0; k--) num.push(0x80 | Math.floor(sample / 2 ** (6 * k)) & 0x3f);
    }
    const head = [0xff, 0xf9, 0x7a, 0x18, ...num, (n - 1) >> 8, (n - 1) & 0xff];  // stereo, 16-bit, 48 kHz
    head.push(crc(head, 0x07, 8));
    const body = Buffer.alloc(2 * (1 + 2 * n));
    for (let c = 0, at = 0; c < 2; c++) {
      body[at++] = 0x02;  // a verbatim subframe
      for (let i = 0; i < n; i++, at += 2) body.writeInt16BE(((seed = (seed * 1103515245 + 12345) >>> 0) >>> 16) - 32768, at);
    }
    const frame = Buffer.concat([Buffer.from(head), body]);
    const tail = Buffer.alloc(2);
    tail.writeUInt16BE(crc(frame, 0x8005, 16));
    parts.push(frame, tail);
    sample += n;
  }
  return Buffer.concat(parts);
}

test('decoded in pieces cut between frames, a FLAC gives the same samples as decoded whole', async () => {
  const { browser, page, wasm } = await openBundle(root, 'tests/browser/decode_pieces_page.ts');
  closers.push(() => browser.close());
  const dir = await mkdtemp(join(tmpdir(), 'ondaleum-flac-'));
  closers.push(() => rm(dir, { recursive: true, force: true }));
  const cases = [
    ['16-bit stereo, blocks of 4 096', {}],
    ['16-bit stereo, blocks of 1 152', { level: 0 }],
    ['24-bit mono at 96 kHz', { bits: 24, channels: 1, rate: 96000 }],
    ['8-bit, three channels at 22.05 kHz', { bits: 8, channels: 3, rate: 22050, level: 0 }],
    ['behind an ID3v2 tag', { tag: 3000 }],
    ['metadata running past the first 64 KiB', { padding: 100_000 }],
    ['shorter than two pieces', { frames: 14_000 }],
  ];
  const blocks = Array.from({ length: 40 }, (_, i) => [4096, 1000, 17, 2500, 4608][i % 5]);
  cases.push(['variable blocks', { bytes: variableFlac(blocks), frames: blocks.reduce((a, n) => a + n, 0) }]);
  for (const [what, options] of cases) {
    const bytes = options.bytes ?? await flac(dir, options);
    const r = await page.evaluate(([w, b64]) =>
      window.compareFlacPieces(w, Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)), 10_000), [wasm, bytes.toString('base64')])
      .catch((err) => { throw new Error(`${what}: ${err.message}`); });
    const frames = options.frames ?? 100_000;
    const { searches, ...got } = r;
    assert.deepEqual(got, { length: frames, channels: options.channels ?? 2, rate: options.rate ?? 48000, piecesLength: frames, firstDifference: -1 }, what);
    if (frames > 20_000) assert.ok(searches >= frames / 10_000 - 2, `${what}: cut ${searches} times`);
  }
});

test('an AIFF in pieces gives the samples its WAV twin gives decoded whole', async () => {
  const { browser, page, wasm } = await openBundle(root, 'tests/browser/decode_pieces_page.ts');
  closers.push(() => browser.close());
  const dir = await mkdtemp(join(tmpdir(), 'ondaleum-aiff-'));
  closers.push(() => rm(dir, { recursive: true, force: true }));
  const sox = (...args) => execFileSync('sox', ['-q', ...args.map(String)]);
  const frames = 30_000;
  const cases = [
    ['16-bit stereo', { bits: 16, channels: 2, rate: 44100 }],
    ['24-bit mono at 96 kHz', { bits: 24, channels: 1, rate: 96000 }],
    ['8-bit mono (signed)', { bits: 8, channels: 1, rate: 22050 }],
    ['AIFF-C, 32-bit float', { bits: 16, channels: 2, rate: 48000, float: true }],
    ['AIFF-C, little-endian 16-bit', { bits: 16, channels: 2, rate: 48000, little: true }],
  ];
  for (const [what, { bits, channels, rate, float, little }] of cases) {
    const aiff = join(dir, 'noise.aiff'), aifc = join(dir, 'noise.aifc'), wav = join(dir, 'noise.wav');
    sox('-r', rate, '-c', channels, '-n', '-b', bits, aiff, 'synth', `${frames}s`, 'whitenoise', 'gain', -1);
    let path = aiff;
    if (float) sox(aiff, '-e', 'floating-point', '-b', 32, (path = aifc));
    if (little) {
      // sox writes no "sowt" AIFF-C: the same samples, byte-swapped, under that name.
      sox(aiff, (path = aifc));
      const b = await readFile(aifc);
      const ssnd = b.indexOf('SSND', 12, 'latin1') + 16;
      b.write('sowt', b.indexOf('NONE', 12, 'latin1'), 'latin1');
      b.subarray(ssnd, ssnd + frames * channels * 2).swap16();
      await writeFile(aifc, b);
    }
    sox('-D', path, wav);
    const [a, w] = [await readFile(path), await readFile(wav)];
    const r = await page.evaluate(([m, a64, w64]) => {
      const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      return window.compareAiffPieces(m, bytes(a64), bytes(w64), 7000);
    }, [wasm, a.toString('base64'), w.toString('base64')]).catch((err) => { throw new Error(`${what}: ${err.message}`); });
    assert.deepEqual(r, { length: frames, channels, rate, piecesLength: frames, firstDifference: -1 }, what);
  }
});

test('decoded in pieces cut between pages, an Ogg Vorbis gives the same samples as decoded whole; a chained one, or one whose positions lie, is not cut', async () => {
  const { browser, page, wasm } = await openBundle(root, 'tests/browser/decode_pieces_page.ts');
  closers.push(() => browser.close());
  const dir = await mkdtemp(join(tmpdir(), 'ondaleum-ogg-'));
  closers.push(() => rm(dir, { recursive: true, force: true }));
  const ogg = async (name, { channels = 2, rate = 48000, frames = 400_000, quality = 3, synth = ['whitenoise'] }) => {
    const path = join(dir, `${name}.ogg`);
    execFileSync('sox', ['-q', '-r', String(rate), '-c', String(channels), '-n', '-C', String(quality), path,
      'synth', `${frames}s`, ...synth, 'gain', '-3']);
    return readFile(path);
  };
  const compare = (bytes, pieceFrames) => page.evaluate(([w, b64, n]) =>
    window.compareOggPieces(w, Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)), n), [wasm, bytes.toString('base64'), pieceFrames]);
  const cases = [
    ['noise, stereo at 48 kHz', {}],
    ['two tones, mono at 44.1 kHz, low quality', { channels: 1, rate: 44100, quality: 0, frames: 1_500_000, synth: ['sine', '440', 'sine', '660'] }],
    ['a sweep, three channels at 22.05 kHz', { channels: 3, rate: 22050, synth: ['sine', '100-8000'] }],
    ['shorter than two pieces', { frames: 50_000 }],
  ];
  // Pieces of about 40 000 frames: each file is cut several times (a page holds up to about 15 000).
  for (const [what, options] of cases) {
    const r = await compare(await ogg(what.replace(/\W+/g, '-'), options), 40_000)
      .catch((err) => { throw new Error(`${what}: ${err.message}`); });
    const frames = options.frames ?? 400_000;
    const { pieces, ...got } = r;
    assert.ok(frames > 100_000 ? pieces >= 3 : pieces === 1, `${what}: ${pieces} pieces`);
    assert.deepEqual(got, { length: frames, channels: options.channels ?? 2, rate: options.rate ?? 48000, piecesLength: frames, firstDifference: -1 }, what);
  }
  // Two files one after the other (a chained stream): the last page is not
  // the first stream's, so the file is decoded whole.
  const chained = Buffer.concat([await ogg('a', { frames: 30_000 }), await ogg('b', { frames: 30_000 })]);
  assert.equal(await compare(chained, 40_000), null, 'a chained stream');
  // Granule positions that do not count the samples (every audio page's
  // moved on by 5 000, the CRCs mended): the pieces cannot be placed, so
  // they are refused rather than put where the positions say.
  const moved = await ogg('moved', {});
  for (let at = 0, page = 0; at < moved.length; page++) {
    const segs = moved[at + 26];
    let len = 27 + segs;
    for (let k = 0; k < segs; k++) len += moved[at + 27 + k];
    const granule = moved.readBigInt64LE(at + 6);
    if (page >= 2 && granule >= 0n) {
      moved.writeBigInt64LE(granule + 5000n, at + 6);
      moved.writeUInt32LE(0, at + 22);
      let c = 0;
      for (const x of moved.subarray(at, at + len)) {
        c ^= x << 24;
        for (let k = 0; k < 8; k++) c = c & 0x80000000 ? (c << 1) ^ 0x04c11db7 : c << 1;
      }
      moved.writeUInt32LE(c >>> 0, at + 22);
    }
    at += len;
  }
  await assert.rejects(compare(moved, 40_000), /does not overlap|disagree/, 'granule positions moved on');
});

test('ten minutes of 48 kHz stereo picked, as a WAV, a FLAC, an AIFF and an Ogg Vorbis: no page-thread task over 50 ms from the pick to "ready"', async (t) => {
  // The first audio context of a fresh Chromium waits 75–400 ms on this
  // machine for the browser's audio service process to start and find no
  // output device (the page's own part is under 10 ms); in the browser
  // process the same start takes a few milliseconds.
  const lab = await openLab({ args: ['--disable-features=AudioServiceOutOfProcess'] });
  closers.push(() => lab.close());
  const dir = await mkdtemp(join(tmpdir(), 'ondaleum-long-'));
  closers.push(() => rm(dir, { recursive: true, force: true }));
  const wavPath = join(dir, 'ten minutes.wav');
  await writeFile(wavPath, tenMinuteWav(600));
  const others = [];
  for (const ext of ['flac', 'aiff', 'ogg']) others.push(await tenMinuteAs(join(dir, `ten minutes.${ext}`)));
  await lab.page.goto(lab.url);
  await lab.page.waitForFunction(() => window.ondaleum?.S.version >= 1, null, { timeout: 15000 });
  await lab.page.evaluate(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.longTasks.push({ start: e.startTime, duration: e.duration });
    }).observe({ type: 'longtask' });
  });

  for (const path of [wavPath, ...others]) {
    const name = basename(path);
    await lab.browser.startTracing(lab.page, { categories: ['toplevel', 'disabled-by-default-devtools.timeline', '__metadata', 'blink.user_timing'] });
    const from = await lab.page.evaluate(() => { performance.clearMarks(); performance.mark('pick-from'); return performance.now(); });
    await lab.page.setInputFiles('#file', path);
    await lab.page.waitForFunction((name) => window.ondaleum.track.state() === 'ready'
      && document.getElementById('fname').textContent.startsWith(name), name, { timeout: 180000, polling: 200 });
    const to = await lab.page.evaluate(() => { performance.mark('pick-to'); return performance.now(); });
    const trace = JSON.parse((await lab.browser.stopTracing()).toString()).traceEvents;

    // An Ogg Vorbis header's rate is not read: the label says what it was decoded at.
    const rate = name.endsWith('.ogg') ? 'decoded at 48 kHz' : '48 kHz';
    assert.equal(await lab.page.locator('#fname').textContent(), `${name} · 10:00 · ${rate}`);
    assert.equal(await lab.page.evaluate(() => window.ondaleum.track.result().duration), 600);
    // A piece that failed would have been logged, and the file decoded whole.
    assert.deepEqual(await lab.page.evaluate(() => window.ondaleum.track.log().messages), [], name);
    // Decoded at its own rate, it plays in a context at another (Chromium's
    // stand-in output runs at 44.1 kHz).
    assert.deepEqual(await lab.page.evaluate(() => [window.ondaleum.transport.duration, window.ondaleum.transport.rate]), [600, 48000], name);
    await lab.page.click('#fplay');
    await lab.page.waitForFunction(() => window.ondaleum.transport.position > 0.5, null, { timeout: 10000 });
    await lab.page.click('#fplay');

    // The trace's thread time is the page thread's own work; the long-task
    // observer's wall time also counts the waits a busy machine imposes, so it
    // is held to 50 ms only when the machine has a core to spare.
    const mark = (m) => trace.find((e) => e.name === m && e.cat.includes('blink.user_timing'));
    const [a, b] = [mark('pick-from'), mark('pick-to')];
    const main = trace.find((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain' && e.pid === a.pid);
    const heavy = trace.filter((e) => e.ph === 'X' && e.name === 'ThreadControllerImpl::RunTask' && e.pid === main.pid
      && e.tid === main.tid && e.ts < b.ts && e.ts + e.dur > a.ts && e.tdur > 50000)
      .map((e) => ({ at: Math.round((e.ts - a.ts) / 1000), wall: Math.round(e.dur / 1000), cpu: Math.round(e.tdur / 1000), from: e.args?.src_func }));
    const long = await lab.page.evaluate(([a, b]) => window.longTasks.filter((e) => e.start < b && e.start + e.duration > a), [from, to]);
    const busy = loadavg()[0] > cpus().length;
    // On a machine whose cores are all taken, even the thread time of the
    // engine's replies grew five- to tenfold (seen with two fuzzers running
    // beside the suite); that the file went in pieces is held above either way.
    if (!busy) assert.deepEqual(heavy, [], `${name}: page-thread work over 50 ms between the pick and "ready"`);
    else t.diagnostic(`${name}: page-thread work over 50 ms by thread time: ${JSON.stringify(heavy)}`);
    t.diagnostic(`${name}: pick to ready ${((to - from) / 1000).toFixed(1)} s; long tasks by wall time: ${JSON.stringify(long.map((e) => Math.round(e.duration)))}`);
    if (!busy) assert.deepEqual(long.filter((e) => e.duration > 50), [], `${name}: no long task over 50 ms`);
    else t.diagnostic(`machine busy (load ${loadavg()[0].toFixed(1)}): the wall times are not held to 50 ms`);
  }
  assert.deepEqual(lab.consoleErrors, []);
});
