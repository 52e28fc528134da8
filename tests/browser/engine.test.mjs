// The engine in headless Chromium against `ondaleum --serve`: the Interval
// Lab analysis as the page computes it, the tone generator, and the page
// without an audio engine. Reads the engine through `window.ondaleum`.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openLab } from './harness.mjs';

let lab;
before(async () => {
  lab = await openLab();
  await lab.page.goto(lab.url);
  await ready(lab.page);
});
after(() => lab?.close());

const ready = (page) => page.waitForFunction(() => window.ondaleum?.S.version >= 1, null, { timeout: 15000 });
const state = (page) => page.evaluate(() => window.ondaleum.S);
const near = (got, want, tol, what) => assert.ok(Math.abs(got - want) <= tol, `${what}: got ${got}, want ${want} ± ${tol}`);

// Sets a menu or checks a radio button the way a user would, which runs the analysis.
async function setting(page, [id, value]) {
  if (value === undefined) await page.locator(`#${id}`).check({ force: true }); // the segment's label covers the radio
  else await page.selectOption(`#${id}`, value);
}

test('start-up analysis of C4 and G4 in 12-TET', async () => {
  const S = await state(lab.page);
  assert.equal(S.version, 1);
  assert.equal(S.audioRevision, 1, 'the analytic feature record came with the analysis');
  assert.equal(S.audioFeatures.source, 'analytic');
  assert.equal(S.audioSession, 0);
  assert.equal(S.peaks.length, 12);
  assert.ok(S.peaks.every((p, i) => i === 0 || p.f > S.peaks[i - 1].f), 'ascending');
  near(S.f1, 261.63, 0.005, 'f1');
  near(S.f2, 392.0, 0.005, 'f2');
  assert.deepEqual([S.ratio.p, S.ratio.q], [3, 2]);
  near(S.ratio.c, -1.96, 0.005, 'cents');
  near(S.beatHz, 0.886, 0.001, 'beat');
  near(S.harmony, 86.5, 0.05, 'harmony');
  assert.deepEqual(S.pcs, [{ pc: 0, w: 1 }, { pc: 7, w: 1 }]);
  assert.equal(S.integrity.level, 'Clean');
  assert.deepEqual((await lab.page.evaluate(() => window.ondaleum.log)).messages, []);
});

test('Interval Lab settings', async () => {
  const page = lab.page;
  const cases = [
    { set: [['interval', 'P8']], check: (S) => {
      assert.equal(S.peaks.length, 9, 'octave with six harmonics merges three partials');
      assert.deepEqual(S.pcs, [{ pc: 0, w: 1 }], 'C4 and C5 are one pitch class');
    } },
    { set: [['interval', 'M3'], ['tu-just']], check: (S) => {
      assert.deepEqual(S.ratio, { p: 5, q: 4, th: Math.log2(20), c: 0 });
      assert.equal(S.beatHz, 0);
    } },
    { set: [['interval', 'M3'], ['tu-tet']], check: (S) => {
      assert.deepEqual([S.ratio.p, S.ratio.q], [5, 4]);
      near(S.ratio.c, 13.69, 0.01, 'cents');
      near(S.beatHz, 10.4, 0.05, 'beat');
    } },
    { set: [['interval', 'phi'], ['tu-tet']], check: (S) => assert.deepEqual([S.ratio.p, S.ratio.q], [8, 5]) },
    { set: [['interval', 'phi'], ['tu-just']], check: (S) => assert.deepEqual([S.ratio.p, S.ratio.q], [8, 5]) },
  ];
  let version = (await state(page)).version;
  for (const c of cases) {
    await setting(page, ['tu-tet']);
    for (const s of c.set) await setting(page, s);
    const S = await state(page);
    assert.ok(S.version > version, 'every settings change is a new analysis');
    version = S.version;
    c.check(S);
  }
  await setting(page, ['tu-tet']);
  await setting(page, ['interval', 'P5']);
});

test('Play tones: glides in place, holds and resumes the tone clock', async () => {
  const page = lab.page;
  const play = page.locator('#play');
  await play.click();
  await assert.doesNotReject(page.waitForFunction(() => window.ondaleum.S.playing));
  assert.equal(await play.textContent(), 'Stop');
  const first = await page.evaluate(() => window.ondaleum.audio.tone);
  assert.equal(first.ids.length, 2);

  // Change the interval while sounding and watch the upper oscillator.
  const trace = await page.evaluate(async () => {
    const sel = document.getElementById('interval');
    sel.value = 'M6';
    sel.dispatchEvent(new Event('change', { bubbles: true }));
    const seen = [];
    const t0 = performance.now();
    while (performance.now() - t0 < 250) {
      seen.push(window.ondaleum.audio.tone.freqs[1]);
      await new Promise((r) => setTimeout(r, 3));
    }
    return { seen, tone: window.ondaleum.audio.tone, f2: window.ondaleum.S.f2 };
  });
  assert.deepEqual(trace.tone.ids, first.ids, 'the same two oscillators, no restart');
  near(trace.tone.freqs[1], trace.f2, 0.5, 'the glide reaches the new f2');
  const between = trace.seen.filter((f) => f > 392.5 && f < trace.f2 - 0.5);
  assert.ok(between.length > 0, `a glide passes through intermediate frequencies: ${trace.seen.slice(0, 12)}`);

  await page.waitForTimeout(300);
  await play.click();
  assert.equal(await play.textContent(), 'Play tones');
  const held = (await state(page)).audioTime;
  assert.ok(held > 0.4, `tone clock ran: ${held}`);
  await page.waitForTimeout(300);
  assert.equal((await state(page)).audioTime, held, 'held while silent');

  await play.click();
  await page.waitForTimeout(400);
  const resumed = (await state(page)).audioTime;
  assert.ok(resumed > held + 0.2 && resumed < held + 2, `resumed from ${held}: ${resumed}`);
  await play.click();
  await setting(page, ['interval', 'P5']);
});

test('switching to the file source forgets the sound; back to tones recomputes it', async () => {
  const page = lab.page;
  const before = await state(page);
  await setting(page, ['src-file']);
  const file = await state(page);
  assert.equal(file.source, 'file');
  assert.equal(file.audioSession, before.audioSession + 1);
  assert.ok(file.version > before.version);
  assert.deepEqual([file.peaks, file.pcs, file.ratio, file.beatHz, file.R, file.audioTime], [[], [], null, 0, 0, 0]);
  assert.equal(file.f2, file.f1);
  assert.equal(file.harmony, before.harmony, 'harmony stays, hidden until the file is heard');

  await setting(page, ['src-tones']);
  const tones = await state(page);
  assert.equal(tones.audioSession, before.audioSession + 2);
  assert.equal(tones.audioTime, 0);
  assert.equal(tones.peaks.length, 12);
  assert.deepEqual([tones.ratio.p, tones.ratio.q], [3, 2]);
});

test('without an audio engine the button gives up and the analysis still works', async () => {
  const page = await lab.context.newPage();
  await page.addInitScript(() => {
    delete window.AudioContext;
    delete window.webkitAudioContext;
  });
  await page.goto(lab.url);
  await ready(page);
  await page.click('#play');
  assert.equal(await page.textContent('#play'), 'Audio unavailable');
  assert.equal(await page.isDisabled('#play'), true);
  await setting(page, ['interval', 'P8']);
  const S = await state(page);
  assert.equal(S.playing, false);
  assert.equal(S.peaks.length, 9);
  assert.equal(S.version, 2);
  await page.close();
});

test('a page whose numeric core cannot load says so', async () => {
  const page = await lab.context.newPage();
  await page.route('**/core.wasm', (route) => route.fulfill({ status: 500, body: 'unavailable' }));
  await page.goto(lab.url);
  await page.waitForFunction(() => document.getElementById('hud')?.textContent !== 'starting…');
  assert.equal(await page.textContent('#hud'), 'The sound analysis could not start. Reload the page to try again.');
  await page.close();
});
