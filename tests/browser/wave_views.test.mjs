// The wave-model views in headless Chromium: each draws a picture, switching
// between them works, and the Resonance Garden's GPU path agrees with its 2D
// path, survives the loss of its surface and follows a resize. Chromium here
// runs without a GPU; its WebGL is the software renderer it ships with,
// which the Garden refuses unless told otherwise (the last test).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openLab } from './harness.mjs';

let lab;
before(async () => {
  lab = await openLab();
  // Keeps every WebGL 2 context the page makes, so the test can lose and
  // restore the Garden's surface as a driver reset would. The Garden refuses
  // a software renderer (too slow to be an accelerator) by its name and by
  // timing its program once, finished by a one-pixel read; here the one
  // Chromium ships stands in for a GPU, so it answers with another name and
  // that read does not wait for the drawing.
  await lab.context.addInitScript(() => {
    const get = HTMLCanvasElement.prototype.getContext;
    const param = WebGL2RenderingContext.prototype.getParameter;
    WebGL2RenderingContext.prototype.getParameter = function (p) {
      const v = param.call(this, p);
      return typeof v === 'string' ? v.replace(/swiftshader|llvmpipe|software/gi, 'stand-in') : v;
    };
    const read = WebGL2RenderingContext.prototype.readPixels;
    WebGL2RenderingContext.prototype.readPixels = function (...args) {
      if (args[2] === 1 && args[3] === 1) return;
      return read.apply(this, args);
    };
    window.__gl = [];
    HTMLCanvasElement.prototype.getContext = function (type, opts) {
      const c = get.call(this, type, opts);
      if (type === 'webgl2' && c) window.__gl.push({ gl: c, canvas: this });
      return c;
    };
  });
  await lab.page.goto(lab.url);
  await lab.page.waitForFunction(() => window.ondaleum?.S.version >= 1, null, { timeout: 15000 });
});
after(() => lab?.close());

// The plate's pixels as a grey level per pixel, with its side.
const plate = (page) => page.evaluate(() => {
  const c = document.getElementById('plate');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  const grey = new Array(c.width * c.height);
  for (let i = 0; i < grey.length; i++) grey[i] = (d[4 * i] + d[4 * i + 1] + d[4 * i + 2]) / 3;
  return { side: c.width, grey };
});
const frames = (page, n) => page.evaluate((k) => new Promise((r) => {
  const step = () => (k-- > 0 ? requestAnimationFrame(step) : r());
  step();
}), n);
const spread = (grey) => Math.max(...grey) - Math.min(...grey);

test('each wave-model view draws a picture and a caption', async () => {
  const page = lab.page;
  for (const mode of ['chladni', 'water', 'turing', 'resonance']) {
    await page.selectOption('#visualizationMode', mode);
    await frames(page, 30);
    assert.equal((await page.evaluate(() => window.ondaleum.S)).mode, mode);
    const { grey } = await plate(page);
    assert.ok(spread(grey) > 60, `${mode} draws more than a flat background`);
    assert.ok((await page.locator('#caption').textContent()).length > 40, `${mode} has a caption`);
  }
  assert.deepEqual((await page.evaluate(() => window.ondaleum.log)).messages, []);
});

// The contour pixels (bright filaments) of the field square.
function contours(p) {
  const { side, grey } = p;
  const mask = new Uint8Array(side * side);
  for (let i = 0; i < mask.length; i++) mask[i] = grey[i] > 70 ? 1 : 0;
  return { side, mask };
}
// Share of contour pixels of a that have a contour pixel of b within r pixels.
function near(a, b, r) {
  let hit = 0, all = 0;
  for (let y = r; y < a.side - r; y++) for (let x = r; x < a.side - r; x++) {
    if (!a.mask[y * a.side + x]) continue;
    all++;
    search: for (let dy = -r; dy <= r; dy++) for (let dx = -r; dx <= r; dx++) {
      if (b.mask[(y + dy) * a.side + x + dx]) { hit++; break search; }
    }
  }
  return all ? hit / all : 0;
}

test('Garden: GPU and 2D paths put the contours in the same places; loss and restore switch paths', async (t) => {
  const page = lab.page;
  await page.selectOption('#visualizationMode', 'resonance');
  await frames(page, 10);
  const made = await page.evaluate(() => window.__gl.length);
  if (made === 0) {
    t.skip('this Chromium offers no WebGL 2: the 2D path is the one drawn and tested above');
    return;
  }
  const gpu = contours(await plate(page));

  // A lost surface: the next frame is drawn by the 2D path, never blank.
  await page.evaluate(() => {
    window.__lose = window.__gl.at(-1).gl.getExtension('WEBGL_lose_context');
    window.__lose.loseContext();
  });
  // A setting change requests a new picture of the same field.
  await page.locator('#tu-just').check({ force: true });
  await page.locator('#tu-tet').check({ force: true });
  const spreads = await page.evaluate(() => new Promise((r) => {
    const out = [];
    const c = document.getElementById('plate');
    const g = c.getContext('2d');
    const step = () => {
      const d = g.getImageData(0, 0, c.width, c.height).data;
      let lo = 255, hi = 0;
      for (let i = 0; i < d.length; i += 16) { lo = Math.min(lo, d[i + 1]); hi = Math.max(hi, d[i + 1]); }
      out.push(hi - lo);
      if (out.length < 20) requestAnimationFrame(step);
      else r(out);
    };
    requestAnimationFrame(step);
  }));
  assert.ok(spreads.every((s) => s > 40), `every frame after the loss shows the field: ${spreads}`);
  const flat = contours(await plate(page));
  assert.equal(await page.evaluate(() => window.__gl.length), made, 'no new surface before a restore');

  // The same model drawn both ways: the filaments coincide within 3 pixels.
  assert.ok(near(gpu, flat, 3) > 0.9, `GPU contours near 2D ones: ${near(gpu, flat, 3)}`);
  assert.ok(near(flat, gpu, 3) > 0.9, `2D contours near GPU ones: ${near(flat, gpu, 3)}`);

  // A restore brings the GPU path back with a fresh surface.
  await page.evaluate(() => window.__lose.restoreContext());
  await page.locator('#tu-just').check({ force: true });
  await page.locator('#tu-tet').check({ force: true });
  await frames(page, 10);
  assert.equal(await page.evaluate(() => window.__gl.length), made + 1);
  const again = contours(await plate(page));
  assert.ok(near(again, gpu, 1) > 0.97, 'the restored path draws the same picture');
});

test('Garden: a resize resizes the GPU surface on the next frame', async (t) => {
  const page = lab.page;
  if ((await page.evaluate(() => window.__gl.length)) === 0) {
    t.skip('no WebGL 2 here');
    return;
  }
  const sides = [];
  // The stage's side follows the window's height.
  for (const height of [1200, 960]) {
    await page.setViewportSize({ width: 1440, height });
    await frames(page, 10);
    sides.push(await page.evaluate(() => {
      const c = document.getElementById('plate');
      return [Math.round(0.96 * Math.min(c.width, c.height)), window.__gl.at(-1).canvas.width];
    }));
  }
  for (const [want, got] of sides) assert.equal(got, want);
  assert.notEqual(sides[0][0], sides[1][0], 'the stage changed size');
});

test('Garden: a software renderer is no accelerator, so the 2D path draws', async () => {
  const other = await lab.browser.newPage({ viewport: { width: 1440, height: 960 } });
  try {
    await other.addInitScript(() => {
      const get = HTMLCanvasElement.prototype.getContext;
      window.__gl = [];
      HTMLCanvasElement.prototype.getContext = function (type, opts) {
        const c = get.call(this, type, opts);
        if (type === 'webgl2' && c) window.__gl.push({ gl: c, canvas: this });
        return c;
      };
    });
    await other.goto(lab.url);
    await other.waitForFunction(() => window.ondaleum?.S.version >= 1, null, { timeout: 15000 });
    await frames(other, 10);
    const seen = await other.evaluate(() => window.__gl.map(({ gl }) => {
      const i = gl.getExtension('WEBGL_debug_renderer_info');
      return [String(gl.getParameter(i ? i.UNMASKED_RENDERER_WEBGL : gl.RENDERER)), gl.getParameter(gl.CURRENT_PROGRAM)];
    }));
    // Chromium offered its software renderer; the Garden built nothing on it.
    for (const [name, program] of seen) {
      assert.match(name, /swiftshader|llvmpipe|software/i);
      assert.equal(program, null);
    }
    assert.ok(spread((await plate(other)).grey) > 60, 'the Garden is drawn');
  } finally {
    await other.close();
  }
});
