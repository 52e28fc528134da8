// The measurement and interference views (Spectrum Bloom, Spectral
// Terrain, Wave Interference, Fourier Orbits) as the application drives
// them: captions and centre texts, what a pause, a seek or a resize does to
// the picture, and the fallback from the GPU path.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { FakeCanvas, FakeContext, installFakes } from './canvas_fake.mjs';
import { tones } from './tone_state.mjs';

installFakes();
const build = process.env.ONDALEUM_BUILD;
const app = await import(join(build, 'node/app.mjs'));
const wasm = await app.loadCore(await readFile(join(build, 'page/core.wasm')));

function open(id, settings, create) {
  const ctx = app.createAppContext(wasm);
  if (settings) tones(ctx, settings);
  const view = create ? create(ctx) : app.VIEW_MODULES.find((m) => m.id === id).create(ctx);
  return { ctx, S: ctx.S, view };
}
const stage = (side = 600) => new FakeContext(new FakeCanvas(side, side));
// A view whose module painter calls are counted: `calls[name]` holds the
// arguments of each call of the export `name`.
function counted(id, names, settings = {}, make = (ctx) => app.VIEW_MODULES.find((m) => m.id === id).create(ctx)) {
  const calls = Object.fromEntries(names.map((n) => [n, []]));
  const exports = { ...wasm.exports };
  for (const n of names) exports[n] = (...a) => { calls[n].push(a); return wasm.exports[n](...a); };
  const counting = Object.create(wasm, { exports: { value: exports } });
  return { ...open(id, settings, (ctx) => make({ ...ctx, wasm: counting })), calls };
}
const texts = (c) => c.calls.filter((x) => x[0] === 'fillText').map((x) => x[1]);
const measured = (rmsDb, extra = {}) => ({ source: 'measured', available: true, silent: false, rmsDb, rms: 10 ** (rmsDb / 20), ...extra });

test('labels and colours of the spectrum views', () => {
  const labels = [[20, '20'], [100, '100'], [452.3, '452'], [1000, '1k'], [1500, '1.5k'], [10000, '10k'], [20000, '20k']];
  for (const [hz, want] of labels) assert.equal(app.hzLabel(hz), want);
  assert.equal(app.bandColor(0), 'rgba(205,156,102,1)');
  assert.equal(app.bandColor(1, 0.5), 'rgba(94,200,221,0.5)');
  assert.equal(app.clampRange(NaN, 2, 3), 2);
});

test('bloom: the 440 Hz ideal tone, silence and no data', () => {
  const { S, view } = open('spectrum', {});
  S.peaks = [{ f: 440, a: 1 }];
  S.audioFeatures = { ...S.audioFeatures, source: 'analytic', rmsDb: -20 };
  const c = stage();
  view.frame(c, 600, 600);
  assert.ok(texts(c).includes('452 Hz'));
  assert.ok(texts(c).includes('strongest band') && texts(c).includes('IDEAL TONES'));
  assert.ok(texts(c).includes('1k Hz') && texts(c).includes('20 Hz'));
  assert.equal(view.caption(), 'Ideal tone preview. Frequency runs clockwise from 20 Hz to 20 kHz. Petals plot log-compressed relative band power; brightness follows level.');
  assert.equal(c.count('quadraticCurveTo'), 2 * 6, 'six bands hold power (the outer two a trace)');

  S.audioFeatures = measured(-75, { power: new Float64Array(64).fill(1), binHz: 100 });
  S.audioRevision += 1;
  c.clear();
  view.frame(c, 600, 600);
  assert.ok(texts(c).includes('Silence') && texts(c).includes('awaiting sound'));
  assert.equal(view.caption(), 'No spectral energy. Play audio to reveal its frequency balance.');

  S.source = 'file';
  S.audioFeatures = null;
  S.audioRevision += 1;
  c.clear();
  view.frame(c, 600, 600);
  assert.ok(texts(c).includes('AWAITING AUDIO'));
  assert.equal(view.caption(), 'No spectral snapshot yet. Play audio to reveal its frequency balance.');
  assert.equal(view.symmetryApplicable, false);
  assert.equal(view.geometryApplicable, false);
});

test('bloom and terrain label frequency in notes from the current A4 once "Notes" is chosen', () => {
  for (const id of ['spectrum', 'terrain']) {
    const { S, view } = open(id, {});
    const c = stage();
    S.axisLabels = 'notes';
    S.a4 = 432;
    view.frame(c, 600, 600);
    const said = texts(c);
    // The Cs from C1 (32.1 Hz at 432) to C10; no hertz on the rim or the axis.
    for (const n of ['C1', 'C4', 'C10']) assert.ok(said.includes(n), `${id}: ${n} in ${said}`);
    assert.ok(!said.includes('1k Hz') && !said.includes('1k'), `${id}: ${said}`);
    if (id === 'terrain') assert.ok(said.includes('NOTES · A4 = 432 Hz'), said.join(' | '));
    S.axisLabels = 'hz';
    c.clear();
    view.frame(c, 600, 600);
    assert.ok(texts(c).includes(id === 'spectrum' ? '1k Hz' : '1k') && !texts(c).includes('C4'), `${id} in hertz`);
  }
});

test('terrain: pause holds, resuming adds, a seek or a jump clears, entering resets', () => {
  // The ridges are filled by the module's painter: count its fills.
  const { S, view, calls } = counted('terrain', ['ink_fill_under']);
  S.source = 'file';
  S.audioSession = 4;
  const c = stage();
  const ridges = () => {
    calls.ink_fill_under.length = 0;
    view.frame(c, 600, 600);
    return calls.ink_fill_under.length;
  };
  const play = (seconds) => {
    for (let t = 0; t < seconds; t += 1 / 15) {
      S.audioTime += 1 / 15;
      S.audioRevision += 1;
      S.audioFeatures = measured(-20, { power: new Float64Array(64).fill(1), binHz: 100 });
      view.frame(c, 600, 600);
    }
  };
  view.onEnter();
  play(1);
  const held = ridges();
  assert.ok(held >= 14 && held <= 16, `${held} rows after a second`);
  for (let i = 0; i < 50; i++) assert.equal(ridges(), held, 'paused: nothing added');
  play(0.5);
  assert.ok(ridges() > held, 'resumed');
  S.audioSession += 1;  // a seek
  assert.ok(ridges() <= 1);
  play(0.5);
  S.audioTime += 0.8;  // a forward jump without a session change
  S.audioRevision += 1;
  assert.equal(ridges(), 1);
  assert.match(view.caption(), /^Frequency increases left to right\./);
  view.onEnter();
  S.audioFeatures = null;
  S.audioRevision += 1;
  assert.equal(ridges(), 0);
  assert.equal(view.caption(), 'No spectral history yet. Play audio to start recording observed spectra while this view is open.');
  assert.ok(texts(c).includes('AWAITING SPECTRAL DATA'));
});

test('interference: captions, silence, and a paused picture that is never repainted', () => {
  const seven = [100, 200, 300, 400, 500, 600, 700].map((f, i) => ({ f, a: 1 - i / 10 }));
  const { S, view } = open('interference', {});
  S.peaks = seven;
  S.version += 1;
  assert.match(view.caption(), /^6 partials cross a designed 4 m wave field\./);
  S.peaks = [{ f: 440, a: 1 }];
  S.version += 1;
  assert.match(view.caption(), /^1 partial cross a designed/);
  S.audioFeatures = { ...S.audioFeatures, rms: 0 };
  assert.equal(view.caption(), 'No audible partials to combine. Play a sound to reveal overlapping waves.');
  S.audioFeatures = { ...S.audioFeatures, rms: 0.2, silent: true };
  assert.equal(view.caption(), 'No audible partials to combine. Play a sound to reveal overlapping waves.');

  // Without WebGL in Node the grid draws: the module stretches it (ink_image,
  // whose third argument is the grid's side) and the stage takes one copy.
  const p = counted('interference', ['ink_image'], { interval: 'P5' });
  const stretched = () => p.calls.ink_image.map((a) => a[2]);
  p.S.audioTime = 12.5;
  p.S.playing = false;
  const c = stage();
  p.view.frame(c, 600, 600);
  assert.deepEqual(stretched(), [160], 'High tier: a 160-point grid');
  assert.equal(c.count('putImageData'), 1);
  p.S.tier = 3;  // an adaptive upgrade while paused
  for (let i = 0; i < 40; i++) p.view.frame(c, 600, 600);
  assert.deepEqual(stretched(), [160], 'paused: never repainted');
  assert.equal(c.count('putImageData'), 41, 'the held picture is copied each frame');
  p.view.frame(c, 800, 800);  // a resize adopts the new tier
  assert.equal(stretched().at(-1), 192);
  p.S.audioTime = 12.6;
  p.S.playing = true;
  const before = stretched().length;
  p.view.frame(c, 800, 800);
  assert.equal(stretched().length, before + 1, 'a new audio time repaints');
});

test('interference: a lost GPU context falls back in the same frame', () => {
  let lost = false;
  const paints = [];
  const gpu = {
    canvas: new FakeCanvas(1, 1),
    lost: () => lost,
    paint: (W, H, waves, count, sum, gain) => { paints.push({ W, count, sum, gain, phase0: waves[3] }); return !lost; },
  };
  const { S, view } = open('interference', { interval: 'P5' }, (ctx) => app.createInterference(ctx, { gpu: () => gpu }));
  const c = stage();
  S.audioTime = 3;
  view.frame(c, 600, 600);
  assert.equal(c.calls.find((x) => x[0] === 'drawImage')[1], gpu.canvas);
  assert.equal(paints.length, 1);
  assert.equal(paints[0].count, 6);
  view.frame(c, 600, 600);
  assert.equal(paints.length, 1, 'the preserved GPU image is reused');
  lost = true;
  S.audioTime = 3.1;
  c.clear();
  view.frame(c, 600, 600);
  assert.equal(c.count('drawImage'), 0, 'not the lost GPU picture');
  assert.equal(c.count('putImageData'), 1, 'the grid fallback drew this very frame');
});

test('fourier: captions, level scaling and a paused layer painted once', () => {
  const { S, view } = open('fourier', {});
  S.peaks = [{ f: 440, a: 1 }];
  S.version += 1;
  S.audioFeatures = { ...S.audioFeatures, rms: 0.05 };
  assert.match(view.caption(), /^1 frequency vector add to the endpoint\. Circle sizes follow magnitudes; motion is slowed 512×\./);
  const c = stage();
  const layerOf = () => c.calls.find((x) => x[0] === 'drawImage')[1].ctx;
  // One partial: circle and trail lie on one circle around the centre, so
  // the picture's reach straight up is its radius (plus half the trail's
  // underlay, 3.5 px at this size); the endpoint's glow is at 3 o'clock.
  const reach = () => {
    const img = layerOf().calls.filter((x) => x[0] === 'putImageData').pop()[1];
    for (let y = 0; y < 300; y++) {
      const i = (y * img.width + 300) * 4;
      if (img.data[i] !== 11 || img.data[i + 1] !== 15 || img.data[i + 2] !== 23) return 300 - y;
    }
    return 0;
  };
  view.frame(c, 600, 600);
  const small = reach();
  assert.ok(Math.abs(small - 3.5 - 0.37 * 600 * (0.35 + 0.65 * (1 - Math.exp(-9 * 0.05)))) < 2, `radius at rms 0.05 (${small})`);
  S.audioFeatures = { ...S.audioFeatures, rms: 0.3 };
  S.audioRevision += 1;
  const layer = layerOf();
  layer.clear();
  view.frame(c, 600, 600);
  const big = reach();
  assert.ok(Math.abs((big - 3.5) / (0.37 * 600) - 0.956) < 0.01, `rms 0.3 fills ≈ 0.96 of the circle (${big})`);
  const painted = layer.count('putImageData');
  for (let i = 0; i < 30; i++) view.frame(c, 600, 600);
  assert.equal(layer.count('putImageData'), painted, 'paused: copied, not repainted');
  S.audioFeatures = { ...S.audioFeatures, rms: 0 };
  assert.equal(view.caption(), 'No audible partials to orbit. Play a sound to see its frequencies add as rotating vectors.');
});
