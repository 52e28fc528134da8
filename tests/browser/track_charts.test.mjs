// The track charts on a real scan of a 20-second signal in four sections (a
// fifth, a tritone, a cluster, a clipped triad), mounted with a fake panel
// host: both charts draw, a click seeks, the timeline works as a keyboard
// slider with its spoken texts, tooltips read out the moment under the
// pointer, and a dimmed result ignores clicks and keys.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openStage } from './track_charts_stage.mjs';

const LX = 64;
let stage, page, info;

before(async () => {
  stage = await openStage({ width: 1440 });
  page = stage.page;
  info = await stage.mount('sections');
});
after(() => stage?.close());

const timeline = () => page.locator('#trTimeline canvas');
const spec = () => page.locator('#trSpec canvas');
const record = () => page.evaluate(() => structuredClone(window.charts.record));
const set = (o) => page.evaluate((v) => window.charts.set(v), o);
const valueText = () => timeline().getAttribute('aria-valuetext');
const tipText = (id) => page.locator(`#${id} .tr-tip`).evaluate((e) => (e.hidden ? null : e.textContent));

async function xOf(loc, t) {
  const b = await loc.boundingBox();
  return { x: b.x + LX + (t / info.duration) * (b.width - LX), y: b.y, h: b.height, w: b.width };
}

/** Focuses the timeline with the playback position at `pos`, where the keyboard cursor starts. */
async function focusAt(pos) {
  await timeline().evaluate((e) => e.blur());
  await set({ pos });
  await timeline().focus();
}

test('the scan gives the four sections the keyboard cases need', () => {
  assert.equal(info.T, 20);
  assert.deepEqual(info.starts, [0, 5, 10, 15]);
  assert.equal(info.clips, 1);
});

test('both charts draw a picture and the slider describes the track', async () => {
  // Both are drawn in tasks after the next frame, the spectrogram once its image is coloured.
  await page.waitForFunction(() => window.charts.colours('trTimeline') > 8, null, { timeout: 10000 });
  await page.waitForFunction(() => window.charts.colours('trSpec') > 20, null, { timeout: 10000 });
  assert.equal(await timeline().getAttribute('role'), 'slider');
  assert.equal(await timeline().getAttribute('aria-label'), 'Track timeline');
  assert.equal(await timeline().getAttribute('aria-valuemax'), '20');
  assert.match(await spec().getAttribute('aria-label'),
    /^Spectrogram of four sections\.wav: loudness by pitch from C2 to C8 over 0:20\. Main pitch classes: [A-G♯, ]+\.$/);
  assert.deepEqual(stage.errors, []);
});

test('a click and the end of a drag play from the moment under the pointer', async () => {
  const p = await xOf(timeline(), 7.5);
  await page.mouse.click(p.x, p.y + 50);
  let seeks = (await record()).seeks;
  assert.ok(Math.abs(seeks.at(-1) - 7.5) < 0.1, `seeked to ${seeks.at(-1)}`);
  // Moving while pressed only moves the cursor; the release seeks.
  const a = await xOf(spec(), 2), b = await xOf(spec(), 12);
  await page.mouse.move(a.x, a.y + 60);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y + 60, { steps: 4 });
  assert.equal((await record()).seeks.length, seeks.length);
  await page.mouse.up();
  seeks = (await record()).seeks;
  assert.ok(Math.abs(seeks.at(-1) - 12) < 0.1, `seeked to ${seeks.at(-1)}`);
  await page.mouse.move(0, 0);
});

test('the timeline is a keyboard slider with spoken values', async () => {
  const cases = [
    // [start position, keys, cursor text it lands on]
    [10.3, ['PageUp'], '0:05 of 0:20'], // within half a second of C's start: back to B
    [11, ['PageUp'], '0:10 of 0:20'],
    [16, ['PageDown'], '0:20 of 0:20'], // in the last section: the end
    [3, ['PageDown'], '0:05 of 0:20'],
    [3, ['ArrowRight', 'ArrowRight', 'ArrowDown'], '0:04 of 0:20'],
    [3, ['Shift+ArrowRight'], '0:13 of 0:20'],
    [3, ['Shift+ArrowLeft'], '0:00 of 0:20'],
    [3, ['End'], '0:20 of 0:20'],
    [12, ['Home'], '0:00 of 0:20'],
  ];
  for (const [pos, keys, want] of cases) {
    await focusAt(pos);
    for (const k of keys) await page.keyboard.press(k);
    const said = await valueText();
    assert.ok(said.startsWith(want + ', '), `${pos} s ${keys}: ${said}`);
  }
  // The spoken value names harmony and clipping; the last section is the clipped one.
  await focusAt(17);
  assert.match(await valueText(), /^0:17 of 0:20, harmony \d+, (harmonious|balanced tension|tense \/ dissonant), [\d\u00a0]+ clipped samples$/);
  await focusAt(2);
  assert.match(await valueText(), /^0:02 of 0:20, harmony \d+, harmonious, no clipping$/);
  // The tooltip follows the cursor and is announced once the keys rest.
  const tip = await tipText('trTimeline');
  assert.equal(tip.replace(/^\d+/, '#'), '# harmony · Harmonious · 0:02 · C–G (P5 3:2)');
  await page.waitForTimeout(800);
  assert.equal(await page.locator('#trTimeline [aria-live]').textContent(), tip);
});

test('Space toggles playback without seeking; Enter plays from the cursor', async () => {
  await focusAt(6);
  const before = await record();
  await page.keyboard.press('Space');
  let now = await record();
  assert.equal(now.resumes, before.resumes + 1);
  await page.keyboard.press('Space');
  now = await record();
  assert.equal(now.pauses, before.pauses + 1);
  assert.equal(now.seeks.length, before.seeks.length);
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Enter');
  assert.equal((await record()).seeks.at(-1), 7);
});

test('tooltips read out the moment under the pointer', async () => {
  await timeline().evaluate((e) => e.blur());
  const d = await xOf(timeline(), 17.5);
  await page.mouse.move(d.x, d.y + 60);
  assert.match(await tipText('trTimeline'), /^\d+ harmony · [A-Za-z /]+ · 0:17 · .* · ✕ [\d\u00a0]+ clipped samples$/);
  // Over the spectrogram: the note and cents under the pointer, its frequency, time, level and the second's notes.
  const s = await xOf(spec(), 2.5);
  await page.mouse.move(s.x, s.y + 60);
  assert.equal(await tipText('trTimeline'), null);
  assert.match(await tipText('trSpec'), /^[A-G]♯?\d [−+]\d+¢ · \d+\.\d Hz · 0:02 · (−\d+ dB|below −120 dB) · notes [A-G]/);
  await page.mouse.move(0, 0);
  assert.equal(await tipText('trSpec'), null);
});

test('the playhead marks the current section; a dimmed result ignores clicks and keys', async () => {
  await set({ pos: 12.2 });
  await page.evaluate(() => window.charts.playstate(false));
  assert.equal((await record()).marks.at(-1), 2);
  const head = await page.locator('#trTimeline .tr-head').evaluate((e) => e.style.transform);
  const want = await xOf(timeline(), 12.2);
  const box = await timeline().boundingBox();
  assert.ok(Math.abs(Number(head.match(/[\d.]+/)[0]) - (want.x - box.x)) < 0.5, head);

  await set({ state: 'scanning' });
  const before = await record();
  const p = await xOf(timeline(), 4);
  await page.mouse.click(p.x, p.y + 50);
  await focusAt(3);
  await page.keyboard.press('Space');
  await page.keyboard.press('Enter');
  const now = await record();
  assert.equal(now.seeks.length, before.seeks.length);
  assert.equal(now.resumes + now.pauses, before.resumes + before.pauses);
  await set({ state: 'ready' });
});

test('three minutes of music: silent seconds read as silence', async () => {
  info = await stage.mount('music');
  assert.ok(info.silent.length > 0, 'the synthesised gap has no silent second');
  const k = info.silent[0];
  assert.equal(await timeline().getAttribute('aria-valuemax'), '180');
  const p = await xOf(timeline(), k + 0.5);
  await page.mouse.move(p.x, p.y + 60);
  assert.equal(await tipText('trTimeline'), `Silent · 1:${String(k - 60).padStart(2, '0')}`);
  await focusAt(k + 0.5);
  assert.equal(await valueText(), `1:${String(k - 60).padStart(2, '0')} of 3:00, silent, no clipping`);
  assert.ok(await page.evaluate(() => window.charts.colours('trSpec')) > 20);
  assert.deepEqual(stage.errors, []);
});
