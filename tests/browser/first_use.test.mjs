// What a new user meets first, in headless Chromium: the guide opens beside
// the lab without losing its work, and the layout shows the Interval Lab,
// the pitch clock and the expanded views at their proper sizes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openLab } from './harness.mjs';

let lab;
before(async () => {
  lab = await openLab();
});
after(() => lab?.close());

async function start(width, height) {
  await lab.page.setViewportSize({ width, height });
  await lab.page.goto(lab.url);
  await lab.page.waitForFunction(() => window.ondaleum?.S.version >= 1, null, { timeout: 15000 });
}

/** Whether the element is on screen and is what a click at its centre reaches. */
const reachable = (selector) => lab.page.evaluate((sel) => {
  const e = document.querySelector(sel);
  const r = e.getBoundingClientRect();
  const x = r.left + r.width / 2, y = r.top + r.height / 2;
  if (r.width === 0 || x < 0 || y < 0 || x > innerWidth || y > innerHeight || r.bottom > innerHeight) return false;
  const hit = document.elementFromPoint(x, y);
  return !!hit && (hit === e || e.contains(hit) || hit.contains(e) || hit.closest('label')?.contains(e));
}, selector);

test('the guide links open a new page and the lab keeps its file and result', async () => {
  await start(1440, 960);
  const { page, context } = lab;
  await page.click('#trDemo');
  await page.waitForFunction(() => window.ondaleum.track.state() === 'ready', null, { timeout: 60000 });
  const before = await page.evaluate(() => ({ loaded: window.ondaleum.transport.loaded, label: document.getElementById('fname').textContent }));
  assert.equal(before.loaded, true);
  const links = [
    ['footer a[href="guide.html"]', null, /guide\.html$/],
    ['a[href="guide.html#visualization-views"]', '#patternTheory > summary', /guide\.html#visualization-views$/],
    ['a[href="guide.html#whole-track-insight"]', '#analysis > summary', /guide\.html#whole-track-insight$/],
  ];
  for (const [link, disclosure, url] of links) {
    if (disclosure && !(await page.locator(disclosure).evaluate((s) => s.parentElement.open))) await page.click(disclosure);
    const [guide] = await Promise.all([context.waitForEvent('page'), page.click(link)]);
    await guide.waitForLoadState('load');
    assert.match(guide.url(), url, link);
    await guide.close();
    assert.equal(page.url(), lab.url, link);
    const now = await page.evaluate(() => ({ loaded: window.ondaleum.transport.loaded, label: document.getElementById('fname').textContent }));
    assert.deepEqual(now, before, link);
    assert.equal(await page.evaluate(() => window.ondaleum.track.state()), 'ready', link);
  }
});

test('the interval and Play are in view at start-up; the pitch clock is 90 × 90', async () => {
  for (const [w, h] of [[1440, 960], [1280, 800]]) {
    await start(w, h);
    for (const sel of ['#interval', '#root', '#play']) assert.ok(await reachable(sel), `${sel} at ${w} × ${h}`);
  }
  await lab.page.click('#clockCard > summary');
  const box = await lab.page.locator('#clock').boundingBox();
  assert.deepEqual([Math.round(box.width), Math.round(box.height)], [90, 90]);
});

test('at 800 × 640 Expand never makes the picture smaller', async () => {
  await start(800, 640);
  const { page } = lab;
  const onPage = (await page.locator('#plateWrap').boundingBox()).width;
  await page.click('#expandVisualization');
  const expanded = (await page.locator('#plateWrap').boundingBox()).width;
  assert.ok(expanded >= onPage - 0.5, `${expanded} px expanded, ${onPage} px on the page`);
  assert.equal(await page.getAttribute('#expandVisualization', 'aria-label'), 'Close expanded visualization');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('visualizationDialog').open);
});

test('in the expanded track analysis the transport stays in reach with the table open', async () => {
  await start(1280, 800);
  const { page } = lab;
  await page.click('#trDemo');
  await page.waitForFunction(() => window.ondaleum.track.state() === 'ready', null, { timeout: 60000 });
  await page.click('#expandAnalysis');
  if (!(await page.evaluate(() => document.getElementById('trValues').open))) await page.click('#trValues > summary');
  await page.waitForSelector('#trTable tbody tr');
  // Reading the table's first rows, with thousands of pixels of it below.
  await page.evaluate(() => document.querySelector('#trTable tbody tr').scrollIntoView({ block: 'start' }));
  assert.ok(await reachable('#fplay'), 'Play file at the bottom of the dialog');
  await page.keyboard.press('Escape');
});

test('the self-test dialog closes on Escape', async () => {
  await start(1440, 960);
  const { page } = lab;
  await page.click('#selfTestLink');
  await page.waitForFunction(() => document.getElementById('selfTestDialog').open);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('selfTestDialog').open);
  assert.equal(await page.evaluate(() => document.activeElement?.id), 'selfTestLink');
});
