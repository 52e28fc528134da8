// Comparing two recordings in headless Chromium against `ondaleum --serve`,
// as a user does it: A is picked and analysed, "Compare with another
// recording…" takes B (A 2.5 s later, louder and clipped), and the panel
// must find the offset, place B's clipped passages on A's clock, name the
// clipping in its summary, switch between A and B without losing the place,
// let the offset be set and restored, and give A back untouched on closing.
// ONDALEUM_SCREENSHOTS=DIR keeps screenshots of the comparison at two sizes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { openLab } from './harness.mjs';
import { laterClippedCopy, tune, wav16 } from '../fixtures/tune.mjs';

const RATE = 48000;
const DELAY = 2.5;
let lab;
before(async () => {
  lab = await openLab();
  await lab.page.goto(lab.url);
  await lab.page.waitForFunction(() => window.ondaleum?.S.version >= 1, null, { timeout: 15000 });
});
after(() => lab?.close());

const compare = () => lab.page.evaluate(() => {
  const c = window.ondaleum.track.compare;
  return { open: c.isOpen(), record: c.record(), listening: c.listening() };
});

test('A and a later, clipped copy B: the offset, B\'s clipped passages, the summary, A/B switching, closing', async () => {
  const take = tune(24, RATE);
  await lab.page.setInputFiles('#file', { name: 'take.wav', mimeType: 'audio/wav', buffer: wav16(take, RATE).bytes });
  await lab.page.waitForFunction(() => window.ondaleum.track.state() === 'ready', null, { timeout: 60000, polling: 100 });
  const aDuration = await lab.page.evaluate(() => window.ondaleum.track.result().duration);

  await lab.page.click('#trCompare');
  assert.equal(await lab.page.isVisible('#cmpPanel'), true);
  assert.equal(await lab.page.isVisible('#trackPanel'), false);
  assert.equal(await lab.page.evaluate(() => document.activeElement?.id), 'cmp-h');

  const copy = laterClippedCopy(take, RATE, DELAY, 2, 0.45);
  await lab.page.setInputFiles('#cmpFile', { name: 'copy.wav', mimeType: 'audio/wav', buffer: wav16(copy, RATE).bytes });
  await lab.page.waitForFunction(() => window.ondaleum.track.compare.record() !== null, null, { timeout: 60000, polling: 100 });
  const { record } = await compare();

  assert.ok(Math.abs(record.offset.seconds - DELAY) <= record.offset.step, `offset ${record.offset.seconds}`);
  assert.equal(record.offset.confidenceText, 'high');
  assert.equal(record.a.file, 'take.wav');
  assert.equal(record.b.file, 'copy.wav');
  // B's passages are A's loud moments, 2.5 s later on B's own clock.
  const clips = record.differences.clipping;
  assert.equal(clips.a.passages, 0);
  assert.ok(clips.b.passages > 0);
  for (const r of clips.b.ranges) {
    assert.ok(Math.abs(r.startOnA - (r.start - record.offset.used)) < 1e-9);
    assert.ok(r.startOnA >= 0 && r.endOnA <= aDuration + 0.05, `${r.startOnA}–${r.endOnA} lies in A`);
  }
  assert.match(record.summary, /B is \d+\.\d dB louder and clips in \d+ passages? where A does not/);
  assert.equal(await lab.page.textContent('#cmpSummary'), record.summary);
  assert.match(await lab.page.textContent('#cmpTable'), /Distorted/);

  // The chart's cursor reads both recordings.
  await lab.page.focus('#cmpChart .cmp-surface');
  for (let i = 0; i < 5; i++) await lab.page.keyboard.press('ArrowRight');
  const said = await lab.page.getAttribute('#cmpChart .cmp-surface', 'aria-valuetext');
  assert.match(said, /^0:05 · Harmony A (\d+|none), B (\d+|none).* · Loudness A .*, B /);

  if (process.env.ONDALEUM_SCREENSHOTS) {
    const dir = process.env.ONDALEUM_SCREENSHOTS;
    for (const [w, h] of [[1440, 960], [800, 640]]) {
      await lab.page.setViewportSize({ width: w, height: h });
      await lab.page.waitForTimeout(300);
      await lab.page.locator('#cmpPanel').screenshot({ path: join(dir, `compare-${w}x${h}.png`) });
      await lab.page.screenshot({ path: join(dir, `compare-${w}x${h}-window.png`) });
    }
    await lab.page.setViewportSize({ width: 1440, height: 960 });
  }

  // A plays from the cursor; X switches to B at the same place, playing on.
  // The place may only have moved on by the time that passed between the
  // readings (a busy machine takes a while over a click).
  const keepsPlace = (from, to, since, what) => {
    const passed = (Date.now() - since) / 1000;
    assert.ok(to.position >= from.position - 1e-6 && to.position - from.position <= passed + 0.05,
      `${what}: ${from.position} → ${to.position} in ${passed} s`);
  };
  await lab.page.click('#cmpPlay');
  await lab.page.waitForFunction(() => window.ondaleum.track.compare.listening().position > 5.6, null, { timeout: 10000 });
  let since = Date.now();
  const beforeSwitch = (await compare()).listening;
  assert.deepEqual([beforeSwitch.which, beforeSwitch.playing], ['A', true]);
  await lab.page.keyboard.press('x');
  const afterSwitch = (await compare()).listening;
  assert.deepEqual([afterSwitch.which, afterSwitch.playing], ['B', true]);
  keepsPlace(beforeSwitch, afterSwitch, since, 'X');
  since = Date.now();
  const beforeBack = (await compare()).listening;
  await lab.page.click('#cmpSwitch');
  const back = (await compare()).listening;
  assert.deepEqual([back.which, back.playing], ['A', true]);
  keepsPlace(beforeBack, back, since, 'Switch');
  await lab.page.click('#cmpPlay');
  assert.equal((await compare()).listening.playing, false);

  // The offset set by hand, then the one found again.
  await lab.page.fill('#cmpOffset', '0');
  await lab.page.press('#cmpOffset', 'Enter');
  await lab.page.waitForFunction(() => window.ondaleum.track.compare.record().offset.adjusted === true);
  assert.match(await lab.page.textContent('#cmpSummary'), /^B lines up with A from the start \(set by hand\)\./);
  await lab.page.click('#cmpOffsetFound');
  const restored = (await compare()).record;
  assert.equal(restored.offset.adjusted, false);
  assert.equal(restored.offset.used, record.offset.seconds);

  // Closing gives A's panel back as it was.
  await lab.page.click('#cmpClose');
  assert.equal(await lab.page.isVisible('#cmpPanel'), false);
  assert.equal(await lab.page.isVisible('#trackPanel'), true);
  assert.equal(await lab.page.evaluate(() => document.activeElement?.id), 'trCompare');
  const a = await lab.page.evaluate(() => ({ state: window.ondaleum.track.state(), d: window.ondaleum.track.result().duration }));
  assert.deepEqual(a, { state: 'ready', d: aDuration });
  assert.deepEqual(lab.consoleErrors, []);
});

test('a B dropped on the panel that cannot be decoded gets the track panel\'s own message, and A stays', async () => {
  await lab.page.evaluate(() => window.ondaleum.track.compare.close());
  await lab.page.click('#trCompare');
  // Dropped on the panel, the file is B's alone: the page's own drop target
  // (a file dropped anywhere else loads as A) must leave it.
  const dropped = await lab.page.evaluateHandle(() => {
    const dt = new DataTransfer();
    dt.items.add(new File(['RIFF0000WAVEjunk'], 'broken.wav', { type: 'audio/wav' }));
    return dt;
  });
  await lab.page.dispatchEvent('#cmpPanel', 'dragover', { dataTransfer: dropped });
  assert.equal(await lab.page.evaluate(() => document.getElementById('trDrop').classList.contains('dragover')), false,
    'the import bar is not marked for a drop that goes to B');
  await lab.page.dispatchEvent('#cmpPanel', 'drop', { dataTransfer: dropped });
  await lab.page.waitForFunction(() => !document.getElementById('cmpError').hidden, null, { timeout: 20000 });
  assert.match(await lab.page.textContent('#cmpError'), /^Could not decode broken\.wav: .*WAV, MP3, FLAC and OGG usually work\.$/);
  const a = await lab.page.evaluate(() => ({ state: window.ondaleum.track.state(), file: document.getElementById('fname').textContent }));
  assert.equal(a.state, 'ready');
  assert.match(a.file, /^take\.wav/);
  await lab.page.keyboard.press('Escape');
  assert.equal(await lab.page.isVisible('#trackPanel'), true);
});
