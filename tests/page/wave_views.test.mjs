// Sand, water and Turing growth as the application drives them: created from
// their modules into a context's registry, drawn on a recording 2D context,
// their captions worded from the kernels' numbers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

const build = process.env.ONDALEUM_BUILD;
if (!build) throw new Error('set ONDALEUM_BUILD to the build folder');

// Node has no canvas: a surface that keeps the last image put on it, and a
// stage context that records what is drawn and keeps the pictures put on it.
class FakeSurface {
  constructor(w, h) { this.width = w; this.height = h; this.image = null; }
  getContext() {
    const s = this;
    return {
      createImageData: (w, h) => ({ width: w, height: h, data: new Uint8ClampedArray(w * h * 4) }),
      putImageData(img) { s.image = Uint32Array.from(new Uint32Array(img.data.buffer)); },
    };
  }
}
globalThis.OffscreenCanvas = FakeSurface;
function stage() {
  const calls = [];
  const rec = (name) => (...args) => calls.push([name, ...args]);
  const ctx = { calls, globalAlpha: 1 };
  for (const m of ['setTransform', 'fillRect', 'drawImage', 'beginPath', 'arc', 'stroke']) ctx[m] = rec(m);
  ctx.createImageData = (w, h) => ({ width: w, height: h, data: new Uint8ClampedArray(w * h * 4) });
  ctx.putImageData = (img) => calls.push(['put', { width: img.width, height: img.height, image: Uint32Array.from(new Uint32Array(img.data.buffer)) }]);
  return new Proxy(ctx, {
    set(o, k, v) {
      if (k === 'globalAlpha') calls.push(['alpha', v]);
      o[k] = v;
      return true;
    },
  });
}

const app = await import(join(build, 'node/app.mjs'));
const ctx = app.createAppContext(await app.loadCore(await readFile(join(build, 'page/core.wasm'))));
app.startViews(ctx);
const { S } = ctx;
const views = ctx.views;
const abi = ctx.wasm.exports;
// The picture a stage was given last, and its pixel (x, y) as [r, g, b].
const put = (c) => c.calls.findLast((k) => k[0] === 'put')[1];
const rgb = (p, x, y) => { const v = p.image[y * p.width + x]; return [v & 255, (v >> 8) & 255, (v >> 16) & 255]; };
const BG = [11, 15, 23];

function sound(peaks, extra = {}) {
  Object.assign(S, { peaks, ...extra });
  S.version += 1;
}

test('every wave-model view is registered with its badge', () => {
  for (const [id, badge] of [['chladni', 'Physical · stylized model'], ['water', 'Physical · stylized model'], ['turing', 'Generative · artistic mapping']]) {
    assert.equal(typeof views[id]?.frame, 'function', id);
    assert.equal(views[id].badge, badge);
  }
  assert.equal(views.chladni.geometryScale(), 1 / 6.6);
  assert.equal(views.turing.geometryScale, undefined);
});

test('a tier that is not a valid index draws as "High"', () => {
  sound([{ f: 333, a: 1 }]);
  for (const tier of [NaN, 7, -1, 2.5]) {
    S.tier = tier;
    const c = stage();
    views.chladni.frame(stage(), 600, 600, 0, 1 / 60);
    assert.equal(abi.chladni_side(), 128, `sand grid at tier ${tier}`);
    views.water.frame(stage(), 600, 600, 0, 1 / 60);
    assert.equal(abi.water_side(), 192, `water grid at tier ${tier}`);
    views.turing.frame(stage(), 600, 600, 0, 1 / 60);
    assert.equal(abi.turing_side(), 128, `growth grid at tier ${tier}`);
  }
  S.tier = 2;
});

test('sand: captions of the worked examples', () => {
  const cases = [
    [{ intervalId: 'P1' }, [{ f: 440, a: 2 }],
      'The unison drives plate modes (2,2) near 333 Hz and (0,4) near 646 Hz. Sand gathers where the plate is still. Nothing beats, so the lines hold still.'],
    [{ intervalId: 'm2', tuning: 'just' }, [{ f: 440, a: 1 }, { f: 442, a: 1 }],
      / drives plate modes .*\. Partials 2\.0 Hz apart beat, so the lines oscillate\.$/],
    [{ source: 'file' }, [{ f: 440, a: 1 }, { f: 450, a: 1 }], /^Your audio drives .* Partials 10 Hz apart beat, so the lines blur\.$/],
    [{ source: 'tones' }, [{ f: 440, a: 1 }, { f: 490, a: 1 }], /Nothing beats, so the lines hold still\.$/],
    [{}, [], 'Silent plate. Play a sound and the sand will gather where the plate stays still.'],
  ];
  for (const [state, peaks, want] of cases) {
    sound(peaks, state);
    const got = views.chladni.caption();
    if (typeof want === 'string') assert.equal(got, want);
    else assert.match(got, want);
  }
  Object.assign(S, { intervalId: 'P5', tuning: 'tet', source: 'tones' });
});

test('sand: one stage-sized picture of heat and grains, D4 figure symmetric', () => {
  sound([{ f: 333, a: 1 }]);
  for (const side of [601, 600]) {
    const c = stage();
    views.chladni.frame(c, side, side, 1, 1 / 60);
    assert.equal(c.calls.filter((k) => k[0] === 'drawImage' || k[0] === 'put').length, 1, 'one copy reaches the stage');
    const p = put(c);
    assert.deepEqual([p.width, p.height], [side, side]);
    // Grains are bright sand on the faint heat image; the heat alone stays dim.
    let grains = 0;
    for (let i = 0; i < p.image.length; i++) if ((p.image[i] & 255) > 150) grains++;
    assert.ok(grains > 100, `${grains} grain pixels`);
  }
  const g = views.chladni.symmetryGrid();
  assert.equal(g.n, 64);
  let err = 0, mag = 0;
  for (let y = 0; y < 64; y++) for (let x = 0; x < 64; x++) {
    err += Math.abs(g.data[y * 64 + x] - g.data[x * 64 + y]);
    mag += Math.abs(g.data[y * 64 + x]);
  }
  assert.ok(mag > 0 && err < 1e-3 * mag, 'the figure is its own transpose');
});

test('water: the 440 Hz caption, the still-water caption, and transparency round the dish', () => {
  sound([{ f: 440, a: 2 }]);
  assert.equal(views.water.caption(),
    'Faraday waves: the dish ripples at half the drive frequency, so the 440 Hz partial makes 220 Hz waves with crests 2.4 mm apart in a hexagonal lattice. Without beating, the pattern stays in place while ripple heights oscillate.');
  const c = stage();
  views.water.frame(c, 900, 900, 0.5, 1 / 60);
  // The dish spans 27..873: the stage shows round it, the brass rim (2 px,
  // just outside) on its edge, and the water inside.
  const p = put(c);
  assert.deepEqual([p.width, p.height], [900, 900]);
  assert.deepEqual(rgb(p, 20, 450), BG, 'outside the dish: the stage');
  assert.deepEqual(rgb(p, 450, 20), BG);
  const rim = rgb(p, 450 + 424, 450);
  assert.ok(rim[0] > BG[0] + 30 && rim[0] > rim[2], `a brass rim ${rim}`);
  assert.notDeepEqual(rgb(p, 450, 450), BG, 'water inside');
  assert.ok(Math.abs(views.water.geometryScale() - 2.44 / 30 * 0.94) < 0.002);
  sound([{ f: 440, a: 1 }, { f: 450, a: 0.8 }]);
  assert.match(views.water.caption(), /Beating partials shift the ripple pattern\.$/);
  sound([]);
  assert.equal(views.water.caption(), 'Still water. Play a sound to model standing ripples at half the drive frequency (Faraday waves).');
  assert.equal(views.water.geometryScale(), 0.14);
});

test('turing: captions by harmony, growth kept across a mode switch', async () => {
  const cases = [
    [90, 'Gray–Scott reaction–diffusion, seeded on the still (nodal) lines of this sound\'s Chladni plate. Harmony 90 sets feed F = 0.0545 and kill k = 0.0620, which grows branching coral. An artistic mapping, not physics.'],
    [30, 'Gray–Scott reaction–diffusion, seeded as spots on the stillest points of this sound\'s Chladni plate. Harmony 30 sets feed F = 0.0367 and kill k = 0.0649, which grows dividing “mitosis” spots. An artistic mapping, not physics.'],
    [68, /seeded as spots on the stillest points .* Harmony 68 .* grows a mix of spots and stripes\./],
    [69, /seeded on the still \(nodal\) lines .* Harmony 69 /],
  ];
  for (const [h, want] of cases) {
    S.harmony = h;
    if (typeof want === 'string') assert.equal(views.turing.caption(), want);
    else assert.match(views.turing.caption(), want);
  }
  // Another view drawn in between (it shares the plate) changes nothing of
  // the growth: two fresh module instances, one of which leaves the view once.
  const fresh = async () => {
    const x = app.createAppContext(await app.loadCore(await readFile(join(build, 'page/core.wasm'))));
    app.startViews(x);
    return x;
  };
  const last = (c) => put(c).image;
  const pictures = [];
  for (const [x, detour] of [[await fresh(), true], [await fresh(), false]]) {
    Object.assign(x.S, { harmony: 90, peaks: [{ f: 440, a: 2 }], version: 500 });
    for (let f = 0; f < 20; f++) x.views.turing.frame(stage(), 600, 600, f / 60, 1 / 60);
    if (detour) x.views.chladni.frame(stage(), 600, 600, 1, 1 / 60);
    const c = stage();
    x.views.turing.frame(c, 600, 600, 20 / 60, 1 / 60);
    pictures.push(last(c));
  }
  assert.deepEqual(pictures[0], pictures[1]);
  assert.ok(new Set(pictures[0]).size > 20, 'a pattern grew');
});
