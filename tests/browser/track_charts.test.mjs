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

test('the spectrogram zooms by keyboard, wheel and axis drag; a click seeks at any zoom; Home shows all', async () => {
  const shown = () => page.locator('#trSpec').evaluate((e) => ({
    t0: +e.dataset.t0, t1: +e.dataset.t1, f0: +e.dataset.f0, f1: +e.dataset.f1,
  }));
  const near = (a, b, tol, what) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} vs ${b}`);
  await timeline().evaluate((e) => e.blur());
  await set({ pos: 6 });
  const all = await shown();
  assert.deepEqual([all.t0, all.t1], [0, 20]);
  near(all.f0, 40, 1e-9, 'fmin');
  near(all.f1, 9000, 1e-9, 'fmax');
  assert.match(await page.locator('.tr-range').textContent(), /^Showing 0:00\.0–0:20\.0 · 40\.0–9000\.0 Hz/);

  // Keyboard: the cursor starts at the playback position; + halves the time span about it, Page Up the pitch band.
  await spec().focus();
  await page.keyboard.press('+');
  let v = await shown();
  near(v.t1 - v.t0, 10, 1e-6, 'time span after +');
  assert.ok(v.t0 <= 6 && v.t1 >= 6, JSON.stringify(v));
  await page.keyboard.press('PageUp');
  v = await shown();
  near(v.f1 / v.f0, 15, 1e-6, 'pitch band after Page Up'); // √(9000/40)
  // The readout names the cursor's point, and is announced once the keys rest.
  const readout = /^0:06\.0 · \d+\.\d Hz · [A-G][♯♭]?\d [−+]\d+¢ · (−\d+ dB|below −120 dB)$/;
  assert.match(await page.locator('.tr-readout').textContent(), readout);
  await page.waitForTimeout(800);
  assert.match(await page.locator('#trSpec [aria-live]').textContent(), readout);

  // The timeline shows the same span: a click a quarter of the way across seeks a quarter into it.
  const tb = await timeline().boundingBox();
  await page.mouse.click(tb.x + LX + 0.25 * (tb.width - LX), tb.y + 50);
  near((await record()).seeks.at(-1), v.t0 + 0.25 * (v.t1 - v.t0), 0.05, 'timeline seek when zoomed');

  // The wheel zooms time about the pointer: the time under it stays put.
  const sb = await spec().boundingBox();
  const px = sb.x + LX + 0.6 * (sb.width - LX);
  const under = v.t0 + 0.6 * (v.t1 - v.t0);
  await page.mouse.move(px, sb.y + 80);
  await page.mouse.wheel(0, -400);
  await page.waitForFunction((span) => +document.querySelector('#trSpec').dataset.t1
    - +document.querySelector('#trSpec').dataset.t0 < span - 1e-6, v.t1 - v.t0);
  const w = await shown();
  near(w.t0 + 0.6 * (w.t1 - w.t0), under, 0.02, 'time under the pointer'); // within a pixel
  // With Shift the wheel zooms pitch instead.
  await page.keyboard.down('Shift');
  await page.mouse.wheel(0, -400);
  await page.keyboard.up('Shift');
  await page.waitForFunction((r) => {
    const d = document.querySelector('#trSpec').dataset;
    return +d.f1 / +d.f0 < r - 1e-6;
  }, w.f1 / w.f0);
  near((await shown()).t1 - (await shown()).t0, w.t1 - w.t0, 1e-9, 'Shift + wheel leaves time alone');

  // A click on the zoomed spectrogram plays from the time under the pointer.
  const z = await shown();
  await page.mouse.click(sb.x + LX + 0.3 * (sb.width - LX), sb.y + 80);
  near((await record()).seeks.at(-1), z.t0 + 0.3 * (z.t1 - z.t0), 0.05, 'spectrogram seek when zoomed');

  // Home shows everything again.
  await spec().focus();
  await page.keyboard.press('Home');
  assert.deepEqual(await shown(), all);

  // Dragging along the time axis zooms to that range; along the labels, to that band of pitch.
  const x5 = sb.x + LX + 0.25 * (sb.width - LX), x10 = sb.x + LX + 0.5 * (sb.width - LX);
  await page.mouse.move(x5, sb.y + sb.height - 8);
  await page.mouse.down();
  await page.mouse.move(x10, sb.y + sb.height - 8, { steps: 4 });
  await page.mouse.up();
  v = await shown();
  near(v.t0, 5, 0.05, 'dragged start');
  near(v.t1, 10, 0.05, 'dragged end');
  await page.mouse.move(sb.x + 30, sb.y + 40);
  await page.mouse.down();
  await page.mouse.move(sb.x + 30, sb.y + 120, { steps: 4 });
  await page.mouse.up();
  v = await shown();
  assert.ok(v.f1 / v.f0 < 225 / 2 && v.t1 - v.t0 < 5.1, JSON.stringify(v));
  // The buttons do what the keys do, and say when they cannot.
  await page.getByRole('button', { name: 'Show all' }).click();
  assert.deepEqual(await shown(), all);
  assert.equal(await page.getByRole('button', { name: 'Show all' }).isDisabled(), true);
  await page.getByRole('button', { name: 'Time +' }).click();
  near((await shown()).t1 - (await shown()).t0, 10, 1e-6, 'Time + button');
  await page.getByRole('button', { name: 'Show all' }).click();
  await page.mouse.move(0, 0);
  assert.deepEqual(stage.errors, []);
});

test('the spectrogram labels its frequencies in notes or hertz, one setting for the page', async () => {
  const hz = page.locator('#trSpec input[value="hz"]'), notes = page.locator('#trSpec input[value="notes"]');
  assert.equal(await notes.isChecked(), true);
  const before = await spec().evaluate((c) => c.toDataURL());
  await page.getByRole('radio', { name: 'Hz' }).check();
  assert.equal(await hz.isChecked(), true);
  await page.waitForFunction((b) => document.querySelector('#trSpec canvas').toDataURL() !== b, before);
  await page.getByRole('radio', { name: 'Notes' }).check();
  assert.equal(await notes.isChecked(), true);
  assert.deepEqual(stage.errors, []);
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
