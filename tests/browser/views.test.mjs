// The mathematical and measurement views in headless Chromium: each draws a
// picture that is not blank, switching between them works, and Wave
// Interference draws on its grid fallback when WebGL is missing or lost.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openLab } from './harness.mjs';

const VIEWS = ['harmonograph', 'phyllotaxis', 'rose', 'spectrum', 'terrain', 'interference', 'fourier'];

let lab;
before(async () => {
  lab = await openLab();
});
after(() => lab?.close());

const ready = (page) => page.waitForFunction(() => window.ondaleum?.S.version >= 1, null, { timeout: 15000 });

// Share of plate pixels that differ clearly from the background (11, 15, 23).
const inked = (page) => page.evaluate(() => {
  const c = document.getElementById('plate');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let n = 0;
  for (let i = 0; i < d.length; i += 4) {
    if (Math.abs(d[i] - 11) + Math.abs(d[i + 1] - 15) + Math.abs(d[i + 2] - 23) > 24) n++;
  }
  return n / (d.length / 4);
});

async function show(page, mode) {
  await page.selectOption('#visualizationMode', mode);
  await page.waitForFunction((m) => window.ondaleum.S.mode === m, mode);
  await page.waitForTimeout(400);
}

test('every new view draws a picture and explains it', async () => {
  const { page } = lab;
  await page.goto(lab.url);
  await ready(page);
  const views = await page.evaluate(() => window.ondaleum.views);
  for (const mode of VIEWS) {
    assert.ok(JSON.stringify(views).includes(mode), `${mode} is registered`);
    await show(page, mode);
    const share = await inked(page);
    assert.ok(share > 0.004, `${mode} drew ${share}`);
    const caption = await page.evaluate(() => document.getElementById('caption')?.textContent ?? '');
    assert.ok(caption.length > 40, `${mode} caption: ${caption}`);
  }
  await show(page, 'resonance');
  assert.ok(await inked(page) > 0.004);
  assert.deepEqual(lab.consoleErrors.filter((e) => !/GL Driver Message/.test(e)), []);
});

test('wave interference without WebGL draws on its fallback, and after a lost context too', async () => {
  const context = await lab.browser.newContext({ viewport: { width: 1440, height: 960 } });
  // No WebGL at all: getContext answers null, as on a machine without it.
  await context.addInitScript(() => {
    const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      if (/webgl/.test(kind)) return null;
      return get.call(this, kind, ...rest);
    };
  });
  const page = await context.newPage();
  await page.goto(lab.url);
  await ready(page);
  await show(page, 'interference');
  assert.ok(await inked(page) > 0.2, 'the grid fallback paints the field');
  await context.close();

  // With WebGL: lose the context, then ask for a new picture.
  const ctx2 = await lab.browser.newContext({ viewport: { width: 1440, height: 960 } });
  await ctx2.addInitScript(() => {
    const get = HTMLCanvasElement.prototype.getContext;
    window.__gl = [];
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      const c = get.call(this, kind, ...rest);
      if (c && /webgl/.test(kind)) window.__gl.push(c);
      return c;
    };
  });
  const p2 = await ctx2.newPage();
  await p2.goto(lab.url);
  await ready(p2);
  await show(p2, 'interference');
  const hadGl = await p2.evaluate(() => window.__gl.length > 0);
  if (hadGl) {
    assert.ok(await inked(p2) > 0.2, 'the GPU path paints the field');
    await p2.evaluate(() => window.__gl.forEach((g) => g.getExtension('WEBGL_lose_context')?.loseContext()));
    await p2.selectOption('#interval', 'M3');
    await p2.waitForTimeout(400);
    assert.ok(await inked(p2) > 0.2, 'after the loss the fallback paints the new field');
  }
  await ctx2.close();
});
