// The file source in headless Chromium against `ondaleum --serve`: picking
// files the test writes (WAV with extra chunks, odd chunk lengths) or the
// small encoded fixtures (FLAC behind an ID3v2 tag, MP3, OGG), the labels,
// the transport, the live analysis of generated tones, and bad files.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { openLab } from './harness.mjs';

let lab;
before(async () => {
  lab = await openLab();
  await lab.page.goto(lab.url);
  await lab.page.waitForFunction(() => window.ondaleum?.S.version >= 1, null, { timeout: 15000 });
});
after(() => lab?.close());

const fixture = (name) => readFile(join(import.meta.dirname, 'fixtures', name));
const text = (id) => lab.page.locator(`#${id}`).textContent();
const S = () => lab.page.evaluate(() => window.ondaleum.S);
const transport = () => lab.page.evaluate(() => window.ondaleum.transport);

/** A 16-bit PCM WAV of the given sines; `chunks` go before "fmt " (id, body length). */
function wav({ rate = 44100, seconds = 1, sines = [[440, 0.5]], chunks = [], silence = 0 } = {}) {
  const n = Math.round(rate * seconds);
  const pre = chunks.map(([id, len]) => {
    const b = Buffer.alloc(8 + len + (len % 2));
    b.write(id, 0, 'latin1');
    b.writeUInt32LE(len, 4);
    return b;
  });
  const fmt = Buffer.alloc(24);
  fmt.write('fmt ', 0, 'latin1');
  fmt.writeUInt32LE(16, 4);
  fmt.writeUInt16LE(1, 8);
  fmt.writeUInt16LE(1, 10);
  fmt.writeUInt32LE(rate, 12);
  fmt.writeUInt32LE(rate * 2, 16);
  fmt.writeUInt16LE(2, 20);
  fmt.writeUInt16LE(16, 22);
  const data = Buffer.alloc(8 + 2 * n);
  data.write('data', 0, 'latin1');
  data.writeUInt32LE(2 * n, 4);
  for (let i = 0; i < n; i++) {
    const t = i / rate;
    let v = 0;
    if (t >= silence) for (const [f, a] of sines) v += a * Math.sin(2 * Math.PI * f * t);
    data.writeInt16LE(Math.max(-32768, Math.min(32767, Math.round(v * 32767))), 8 + 2 * i);
  }
  const body = Buffer.concat([Buffer.from('WAVE', 'latin1'), ...pre, fmt, data]);
  const head = Buffer.alloc(8);
  head.write('RIFF', 0, 'latin1');
  head.writeUInt32LE(body.length, 4);
  return Buffer.concat([head, body]);
}

/** An ID3v2.4 tag with the footer flag in front of `bytes`. */
function behindId3(bytes) {
  const size = 20;
  const tag = Buffer.alloc(10 + size + 10);
  tag.write('ID3', 0, 'latin1');
  tag[3] = 4;
  tag[5] = 0x10; // footer present
  tag[9] = size; // syncsafe: small sizes are the plain byte
  tag.write('3DI', 10 + size, 'latin1');
  tag[10 + size + 3] = 4;
  tag[10 + size + 5] = 0x10;
  tag[10 + size + 9] = size;
  return Buffer.concat([tag, bytes]);
}

async function pick(name, buffer, mimeType = 'audio/wav') {
  await lab.page.setInputFiles('#file', { name, mimeType, buffer });
}

const labelDone = () => lab.page.waitForFunction(() => {
  const t = document.getElementById('fname')?.textContent ?? '';
  return t !== 'Decoding…' && t !== 'No file chosen';
}, null, { timeout: 15000 });

test('each format decodes, with the label of its header rate', async () => {
  const rate = await lab.page.evaluate(() => window.ondaleum.audio.context?.sampleRate ?? null);
  const cases = [
    ['chunks.wav', wav({ chunks: [['JUNK', 28], ['bext', 602]] }), 'audio/wav', 'chunks.wav · 0:01 · 44.1 kHz'],
    ['odd.wav', wav({ rate: 48000, chunks: [['LIST', 5]] }), 'audio/wav', 'odd.wav · 0:01 · 48 kHz'],
    ['tagged.flac', behindId3(await fixture('two-tones.flac')), 'audio/flac', 'tagged.flac · 0:00 · 8 kHz'],
    ['two.mp3', await fixture('two-tones.mp3'), 'audio/mpeg', /^two\.mp3 · 0:01 · decoded at (44\.1|48) kHz$/],
    ['two.ogg', await fixture('two-tones.ogg'), 'audio/ogg', /^two\.ogg · 0:01 · decoded at (44\.1|48) kHz$/],
  ];
  for (const [name, bytes, mime, label] of cases) {
    await pick(name, bytes, mime);
    await labelDone();
    const got = await text('fname');
    if (typeof label === 'string') assert.equal(got, label, name);
    else assert.match(got, label, name);
    assert.ok((await transport()).loaded, `${name} installed`);
  }
  assert.equal((await S()).source, 'file', 'picking a file selects the file source');
  if (rate) assert.ok(rate === 44100 || rate === 48000);
});

test('play, pause and resume keep the session; restart starts a new one; a natural end rewinds', async () => {
  const page = lab.page;
  await pick('long.wav', wav({ seconds: 3 }));
  await labelDone();
  assert.equal(await text('fplay'), 'Play file');
  assert.equal(await text('transportPosition'), '0:00 / 0:03');
  await page.click('#fplay');
  await page.waitForFunction(() => window.ondaleum.transport.position > 1.1);
  assert.equal(await text('fplay'), 'Pause');
  const session = (await S()).audioSession;
  await page.click('#fplay');
  const paused = await transport();
  assert.ok(!paused.playing);
  assert.equal(await text('fplay'), 'Resume');
  assert.equal(await text('transportPosition'), '0:01 / 0:03');
  await page.click('#fplay');
  const resumed = await transport();
  // Read a moment after the click, so a little later than the pause, never from the start.
  assert.ok(resumed.position >= paused.position - 0.01 && resumed.position < paused.position + 0.5,
    `resumed at ${resumed.position}, paused at ${paused.position}`);
  assert.equal((await S()).audioSession, session, 'a resume is no jump');
  await page.click('#transportRestart');
  // Well before the pause point: read after the click, on a machine that may be busy.
  assert.ok((await transport()).position < 0.6);
  assert.equal((await S()).audioSession, session + 1, 'a restart is');
  // Let it play to the end.
  await page.waitForFunction(() => !window.ondaleum.transport.playing, null, { timeout: 8000 });
  assert.equal(await text('fplay'), 'Play file');
  assert.equal(await text('transportPosition'), '0:00 / 0:03');
  assert.equal((await S()).playing, false);
});

test('the live analysis names what plays', async () => {
  const page = lab.page;
  const cases = [
    { sines: [[440, 0.5]], pcs: [9], ratio: [1, 1], int: 'strongest pitch A', beat: '≈ 0 Hz' },
    // A a little louder, so that "strongest first" has one answer.
    { sines: [[440, 0.45], [660, 0.35]], pcs: [9, 4], ratio: [3, 2], int: 'strongest pitches A–E' },
  ];
  for (const c of cases) {
    await pick('tone.wav', wav({ seconds: 2, sines: c.sines }));
    await labelDone();
    assert.equal(await text('insightStatus'), 'Ready');
    assert.equal(await text('kvInt'), '–', 'nothing heard yet, nothing claimed');
    await page.click('#fplay');
    await page.waitForFunction(() => window.ondaleum.S.pcs.length > 0 && window.ondaleum.S.ratio);
    await page.waitForTimeout(700); // the pitch-class smoothing settles
    const s = await S();
    assert.deepEqual(s.pcs.map((p) => p.pc), c.pcs);
    assert.deepEqual([s.ratio.p, s.ratio.q], c.ratio);
    assert.ok(Math.abs(s.f1 - 440) < 3, `f1 ${s.f1}`);
    assert.ok(s.audioFeatures?.source === 'measured');
    await page.waitForFunction((want) => document.getElementById('kvInt').textContent === want, c.int);
    assert.equal(await text('insightStatus'), 'Live');
    assert.equal(await text('vibeContext'), 'Live · Waveform + spectrum');
    assert.match(await text('vibeRms'), /^-\d+\.\d dBFS$/);
    if (c.beat) assert.equal(await text('kvBeat'), c.beat);
    await page.click('#fplay');
    assert.equal(await text('insightStatus'), 'Paused');
  }
});

test('a new file starts its live analysis afresh: nothing of the last one is heard in it', async () => {
  const page = lab.page;
  await page.check('#src-file', { force: true });
  await pick('a.wav', wav({ seconds: 3, sines: [[440, 0.5]] }));
  await labelDone();
  await page.click('#fplay');
  await page.waitForFunction(() => window.ondaleum.S.pcs.some((p) => p.pc === 9));
  await pick('e.wav', wav({ seconds: 3, sines: [[660, 0.5]] }));
  await labelDone();
  // Every reading from the new file's start on, one per displayed frame.
  await page.evaluate(() => {
    window.readings = [];
    const tick = () => {
      const pcs = window.ondaleum.S.pcs;
      if (pcs.length) window.readings.push(pcs.map((p) => p.pc));
      if (window.readings.length < 40) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  await page.click('#fplay');
  await page.waitForFunction(() => window.readings.length >= 40, null, { timeout: 10000 });
  const readings = await page.evaluate(() => window.readings);
  assert.ok(readings.every((pcs) => !pcs.includes(9)), `A still heard: ${JSON.stringify(readings.slice(0, 6))}`);
  await page.click('#fplay');
});

test('bad files say why, as the command line does, install nothing, and leave the lab working', async () => {
  const page = lab.page;
  const whole = wav();
  const cases = [
    ['empty.wav', Buffer.alloc(0), 'the file is empty'],
    // The engine would play the first half as if it were all there is.
    ['truncated.wav', whole.subarray(0, whole.length / 2), 'the file is truncated (it ends before the samples its header announces)'],
    ['cut.wav', whole.subarray(0, 30), 'the WAV file has no data chunk'],
    ['noise.wav', Buffer.from(Array.from({ length: 4096 }, (_, i) => (i * 7919 + 13) % 256)), 'not a recognised audio format'],
    ['notes.mp3', Buffer.from('These are not the droids you are looking for.\n'.repeat(40)), 'not a recognised audio format'],
  ];
  for (const [name, bytes, reason] of cases) {
    await pick(name, bytes);
    await labelDone();
    assert.equal(await text('fname'), `Could not decode ${name}: ${reason}`);
    assert.match(await text('trackPanel'), new RegExp(`Could not decode ${name.replace('.', '\\.')}: ${reason.replace(/[()]/g, '\\$&')}\\.`), name);
    assert.equal((await transport()).loaded, false, name);
    assert.ok(await page.locator('#fplay').isDisabled(), name);
  }
  await page.check('#src-tones', { force: true });
  assert.equal(await text('kvInt'), 'Perfect 5th · C4–G4');
  assert.deepEqual(lab.consoleErrors, []);
});

test('a second file picked while the first decodes wins', async () => {
  const page = lab.page;
  await page.check('#src-file', { force: true });
  // Both picks inside one task: the first decode cannot finish in between.
  const [a, b] = [wav({ seconds: 4 }), wav({ seconds: 1, rate: 48000 })];
  await page.evaluate(([x, y]) => {
    const input = document.getElementById('file');
    for (const [name, bytes] of [['first.wav', x], ['second.wav', y]]) {
      const dt = new DataTransfer();
      dt.items.add(new File([new Uint8Array(bytes)], name, { type: 'audio/wav' }));
      input.files = dt.files;
      input.dispatchEvent(new Event('change', { bubbles: true }));
    }
  }, [Array.from(a), Array.from(b)]);
  await labelDone();
  await page.waitForTimeout(300);
  assert.equal(await text('fname'), 'second.wav · 0:01 · 48 kHz');
  assert.ok(Math.abs((await transport()).duration - 1) < 0.01);
});
