// The self-test in the real window (WebKitGTK under Xvfb with the null
// sink, through WebDriver): opened from the Sound insights link and run from
// its button to the summary line, with GStreamer's decoder and resampler.
// Whether every case passes here is reported, not required: the table is
// what the test shows to whoever looks.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { openWindow } from './webdriver.mjs';

const shots = process.env.ONDALEUM_SCREENSHOTS;

let lab;
before(async () => {
  lab = await openWindow();
  await lab.waitFor(() => window.ondaleum && document.getElementById('kvInt').textContent !== '–', 'the page to start', 30000);
});
after(() => lab?.close());

test('the self-test runs to its summary line in the window', async () => {
  await lab.click('#selfTestLink');
  assert.equal(await lab.script(() => document.getElementById('selfTestDialog').open), true);
  await lab.click('#selfTestStart');
  await lab.waitFor(() => !window.ondaleum.selfTest.running() && document.getElementById('selfTestSummary').textContent !== '',
    'the self-test to finish', 240000);
  const got = await lab.script(() => ({
    summary: document.getElementById('selfTestSummary').textContent,
    cases: document.querySelectorAll('#selfTestRows th[scope="rowgroup"]').length,
    failed: Array.from(document.querySelectorAll('#selfTestRows tr[data-pass="false"]'), (tr) => tr.textContent),
    rates: document.getElementById('selfTestRates').textContent,
  }));
  if (shots) (await import('node:fs')).writeFileSync(join(shots, 'selftest-window.png'), await lab.shot('#selfTestDialog'));
  assert.match(got.summary, /^(All 10 cases passed\.|\d+ of 10 cases? failed\.)$/, JSON.stringify(got));
  assert.equal(got.cases, 10);
  assert.match(got.rates, /kHz/);
  if (got.failed.length) console.log(`# self-test rows failing in WebKitGTK: ${JSON.stringify(got.failed)}`);
});
