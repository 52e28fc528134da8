// The self-test in headless Chromium with its real decoder and resampler:
// the whole list passes from the button, the user's file and source come
// back, a wrong expectation shows a fail, a run can be cancelled, and the
// user's own choice of source during a run wins.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openLab } from './harness.mjs';

let lab;
before(async () => {
  lab = await openLab();
  await lab.page.goto(`${lab.url}index.html#self-test`);
  await lab.page.waitForFunction(() => window.ondaleum?.S.version >= 1, null, { timeout: 15000 });
});
after(() => lab?.close());

const table = () => lab.page.evaluate(() => ({
  cases: Array.from(document.querySelectorAll('#selfTestRows th[scope="rowgroup"]'), (th) => th.textContent),
  rows: Array.from(document.querySelectorAll('#selfTestRows tr'), (tr) =>
    Array.from(tr.querySelectorAll('td'), (td) => td.textContent)),
  failed: document.querySelectorAll('#selfTestRows tr[data-pass="false"]').length,
  summary: document.getElementById('selfTestSummary').textContent,
  restored: document.getElementById('selfTestRestored').textContent,
  rates: document.getElementById('selfTestRates').textContent,
}));

const finished = (timeout) => lab.page.waitForFunction(
  () => !window.ondaleum.selfTest.running() && document.getElementById('selfTestSummary').textContent !== '',
  null, { timeout, polling: 200 });

test('the fragment opens the dialog and every case passes; the user\'s file and source come back', async () => {
  const page = lab.page;
  assert.equal(await page.evaluate(() => document.getElementById('selfTestDialog').open), true);
  // The user's own file, loaded while the Interval Lab stays the source.
  await page.evaluate(() => {
    const buf = new AudioBuffer({ length: 48000, numberOfChannels: 1, sampleRate: 48000 });
    const x = buf.getChannelData(0);
    for (let i = 0; i < x.length; i++) x[i] = 0.3 * Math.sin(2 * Math.PI * 330 * i / 48000);
    window.ondaleum.track.useBuffer(buf, 'My take');
  });
  assert.equal(await page.evaluate(() => window.ondaleum.S.source), 'tones');

  await page.click('#selfTestStart');
  await finished(180000);
  const t = await table();
  const bad = t.rows.filter((r) => r[4] !== 'Pass');
  assert.deepEqual(bad, [], `failing rows: ${JSON.stringify(bad)}`);
  assert.equal(t.cases.length, 10);
  assert.deepEqual(t.cases.slice(0, 2), ['440 Hz sine', '440 + 660 Hz']);
  assert.equal(t.summary, 'All 10 cases passed.');
  assert.match(t.rates, /^Sound device and audio context: \d+(\.\d)? kHz · test files: \d+(\.\d)? kHz, resampled on decoding$/);
  // The missing fundamental is named by its partials, not an octave off.
  const f1 = t.rows.find((r, i) => r[0] === 'f1' && t.rows[i + 2]?.[0] === 'Ratio' && r[1] === '400.0 Hz');
  assert.ok(f1, 'the missing-fundamental case shows f1 = 400 Hz');
  const sine = t.rows.slice(0, 5).map((r) => r.slice(0, 2));
  assert.deepEqual(sine, [['Pitch classes', 'A'], ['f1', '440.0 Hz'], ['Ratio', '1:1'], ['Beat', '≈ 0 Hz'], ['Integrity', 'Clean']]);

  assert.equal(t.restored, 'Your file “My take” is loaded again, from the start. The Interval Lab is the source again.');
  const after = await page.evaluate(() => ({
    source: window.ondaleum.S.source,
    radio: document.getElementById('src-tones').checked,
    fname: document.getElementById('fname').textContent,
    duration: window.ondaleum.transport.duration,
  }));
  assert.deepEqual(after, { source: 'tones', radio: true, fname: 'My take', duration: 1 });
  await page.screenshot({ path: 'selftest-table.png' }).catch(() => {});
});

test('a detuned expectation shows a fail', async () => {
  const out = await lab.page.evaluate(() => window.ondaleum.selfTest.run({ only: [0], shiftCents: 50 }));
  assert.equal(out.summary, '1 of 1 case failed.');
  const t = await table();
  const f1 = t.rows.find((r) => r[0] === 'f1');
  assert.equal(f1[1], '452.9 Hz');
  assert.equal(f1[4], 'Fail');
  assert.equal(t.failed, 1);
});

test('a run can be cancelled, and a source the user picks meanwhile stops it and is kept', async () => {
  const page = lab.page;
  await page.click('#selfTestStart');
  await page.waitForFunction(() => document.querySelectorAll('#selfTestRows tr').length > 0, null, { timeout: 30000 });
  await page.click('#selfTestCancel');
  await finished(10000);
  let t = await table();
  assert.equal(t.summary, 'Cancelled.');
  assert.ok(t.cases.length < 10);
  assert.equal(await page.evaluate(() => document.getElementById('selfTestStart').disabled), false);

  await page.click('#selfTestStart');
  await page.waitForFunction(() => window.ondaleum.transport.playing, null, { timeout: 30000, polling: 50 });
  await page.click('label.seg:has(#src-tones)');
  await finished(10000);
  t = await table();
  assert.equal(t.summary, 'Stopped: another file or source was chosen during the test.');
  assert.equal(t.restored, 'Your file “My take” is loaded again, from the start. The source you chose during the test stays.');
  assert.equal(await page.evaluate(() => window.ondaleum.S.source), 'tones');
  assert.deepEqual(lab.consoleErrors, []);
});
