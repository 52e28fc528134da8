// The mathematical views (Harmonograph, Sunflower, Rose mandala) as the
// application drives them: captions for the worked intervals, and when a
// frame repaints its cached layer (a pixel put) and when it only copies it.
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

function open(id, settings = {}) {
  const ctx = app.createAppContext(wasm);
  tones(ctx, settings);
  const view = app.VIEW_MODULES.find((m) => m.id === id).create(ctx);
  return { ctx, S: ctx.S, view };
}
const stage = () => new FakeContext(new FakeCanvas(600, 600));
// The layer is the canvas the view copies onto the stage.
const layerOf = (c) => c.calls.find((x) => x[0] === 'drawImage')[1].ctx;

test('caption numbers', () => {
  const cents = [[-0.05, '0.05'], [0.5, '0.5'], [13.6, '14'], [-1.96, '2'], [0, '0.00']];
  for (const [c, want] of cents) assert.equal(app.centsTxt(c), want, `centsTxt(${c})`);
  const hz = [[3.14159, '3.14'], [12.345, '12.3'], [0.886, '0.89'], [28.26, '28.3']];
  for (const [b, want] of hz) assert.equal(app.hzTxt(b), want, `hzTxt(${b})`);
});

test('harmonograph captions for exact, detuned, golden and ratio-less sounds', () => {
  const cases = [
    [{ interval: 'P5', tuning: 'just' }, 'Two pendulums tuned 3 : 2 trace a closed figure. The ratio is exact, so nothing beats and the figure holds still.'],
    [{ interval: 'P5', tuning: 'tet' }, 'Two pendulums tuned 3 : 2 trace a closed figure. In 12-TET the perfect 5th is 2 cents narrower than 3 : 2, so the figure rolls once per beat (0.89 Hz).'],
    [{ interval: 'phi', tuning: 'tet' }, /^Two pendulums tuned 8 : 5 trace a closed figure\. The golden ratio φ is 19 cents wider than 8 : 5, so it beats faster than the eye can follow \(23\.\d Hz\): the roll is capped at 6 Hz and faint copies show the blur\.$/],
  ];
  for (const [settings, want] of cases) {
    const { view } = open('harmonograph', settings);
    if (typeof want === 'string') assert.equal(view.caption(), want);
    else assert.match(view.caption(), want);
  }
  const { S, view } = open('harmonograph');
  S.ratio = null;
  S.beatHz = 0;
  S.f2 = S.f1 * 1.4142;
  assert.equal(view.caption(), 'No simple ratio lies within ±20 cents of 1.4142, so the two pendulums never fall into step and the figure never closes.');
});

test('harmonograph: a still figure is copied, a beat repaints, blur copies above 6 Hz', () => {
  const { S, view } = open('harmonograph', { interval: 'P5', tuning: 'just' });
  const c = stage();
  view.frame(c, 600, 600, 0, 1 / 60);
  const layer = layerOf(c);
  assert.equal(layer.count('putImageData'), 1);
  for (let i = 0; i < 30; i++) view.frame(c, 600, 600, 0, 1 / 60);
  assert.equal(layer.count('putImageData'), 1, 'an exact ratio holds still');
  assert.equal(c.count('drawImage'), 31);
  view.frame(c, 900, 900, 0, 1 / 60);
  assert.equal(layer.count('putImageData'), 2, 'a resize repaints once');

  const beat = open('harmonograph', { interval: 'P5', tuning: 'tet' });
  const c2 = stage();
  beat.view.frame(c2, 600, 600, 0, 1 / 60);
  const l2 = layerOf(c2);
  for (let i = 0; i < 10; i++) beat.view.frame(c2, 600, 600, 0, 1 / 60);
  assert.equal(l2.count('putImageData'), 11, 'a rolling figure repaints as its phase moves');
  assert.equal(c2.count('stroke'), 0, 'no blur copies below 6 Hz');
  beat.S.beatHz = 30;
  beat.view.frame(c2, 600, 600, 0, 1 / 60);
  assert.equal(c2.count('stroke'), 3, 'three blur copies at 30 Hz');

  beat.S.reducedMotion = true;
  beat.view.frame(c2, 600, 600, 0, 1 / 60);
  const settled = l2.count('putImageData');
  for (let i = 0; i < 120; i++) beat.view.frame(c2, 600, 600, 0, 1 / 60);
  assert.equal(l2.count('putImageData'), settled, 'settle frames leave the layer alone');
  assert.equal(beat.view.geometryScale(), 0.14);
  const grid = beat.view.symmetryGrid();
  assert.equal(grid.n, 64);
  assert.equal(Math.max(...grid.data), 1);
});

test('sunflower captions: spokes, arms and spirals', () => {
  const cases = [
    [{ interval: 'P1' }, 0, /: every seed lands on the same ray, so the head is a single spoke\.$/],
    [{ interval: 'P8' }, 0, /^α = 360° × 0\.0000 = 0\.00° \(the fractional part of f2\/f1 = 2\.0000\): every seed lands/],
    [{ interval: 'P5', tuning: 'just' }, 0, / is 1\/2 of a turn, so the seeds stack on 2 straight spokes\.$/],
    [{ interval: 'P5', tuning: 'tet' }, 3, / is close to 1\/2 of a turn, so the seeds fall into 2 arms that curl as they grow\.$/],
    [{ interval: 'M7', tuning: 'just' }, 0, /^α = 360° × 0\.8750 = 315\.00° .* is 7\/8 of a turn, so the seeds stack on 8 straight spokes\.$/],
    [{ interval: 'phi' }, 0, / is the golden angle: no fraction fits it well, so the seeds pack evenly into Fibonacci spirals 2, 3, 5, 8, 13, 21, 34, the continued-fraction/],
    [{ interval: 'phi' }, 3, /Fibonacci spirals 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, the continued-fraction convergents of α\/360, as in a sunflower head\.$/],
    [{ interval: 'TT', tuning: 'tet' }, 0, / is not a simple fraction of a turn, so spokes bend into spirals: the continued-fraction convergents of α\/360 give the counts 2, 5, 12, 29, few near the centre and more toward the rim\.$/],
  ];
  for (const [settings, tier, want] of cases) {
    const { S, view } = open('phyllotaxis', settings);
    S.tier = tier;
    view.frame(stage(), 600, 600, 0, 1 / 60);
    assert.match(view.caption(), want, JSON.stringify(settings));
  }
});

test('sunflower: one stage-sized picture; resize re-lays without regrowing; a new setting regrows', () => {
  const { S, view } = open('phyllotaxis', { interval: 'phi' });
  const c = stage();
  // Seed pixels (bright sand over the dark bed) of one frame's picture.
  const seeds = (side) => {
    c.clear();
    view.frame(c, side, side, 0, 0.05);
    const puts = c.calls.filter((x) => x[0] === 'putImageData');
    assert.equal(puts.length, 1, 'one copy reaches the stage');
    assert.equal(c.count('drawImage') + c.count('fill'), 0);
    const img = puts[0][1];
    assert.deepEqual([img.width, img.height], [side, side]);
    let n = 0;
    for (let i = 0; i < img.data.length; i += 4) if (img.data[i] > 120) n++;
    return n;
  };
  for (let i = 0; i < 70; i++) view.frame(c, 600, 600, 0, 0.05);  // 3.5 s: grown
  const grown = seeds(600);
  assert.ok(grown > 5000, `${grown} seed pixels`);
  const bigger = seeds(800);
  assert.ok(bigger > 1.5 * grown, `a resize scales the grown head: ${bigger} against ${grown}`);
  S.version += 1;  // a new tone setting regrows from the centre
  assert.ok(seeds(800) < bigger / 5, 'regrowing');
});

test('rose captions for the worked ratios', () => {
  const cases = [
    [{ interval: 'P1', tuning: 'just' }, 'The ratio 1 : 1 gives the rose r = cos θ: 1 × 1 = 1 is odd, so it closes after θ = π with 1 petal, a circle through the centre. Simple ratios close quickly into few petals; a minor 2nd needs 32.'],
    [{ interval: 'P8', tuning: 'just' }, 'The ratio 2 : 1 gives the rose r = cos 2θ: 2 × 1 = 2 is even, so it closes after θ = 2π with 4 petals. Simple ratios close quickly into few petals; a minor 2nd needs 32.'],
    [{ interval: 'P5', tuning: 'just' }, 'The ratio 3 : 2 gives the rose r = cos(3θ/2): 3 × 2 = 6 is even, so it closes after θ = 4π with 6 petals. Simple ratios close quickly into few petals; a minor 2nd needs 32.'],
    [{ interval: 'M3', tuning: 'just' }, 'The ratio 5 : 4 gives the rose r = cos(5θ/4): 5 × 4 = 20 is even, so it closes after θ = 8π with 10 petals. The more complex the ratio, the longer the curve runs before it closes, and the more petals it draws.'],
    [{ interval: 'm2', tuning: 'just' }, 'The ratio 16 : 15 gives the rose r = cos(16θ/15): 16 × 15 = 240 is even, so it closes after θ = 30π with 32 petals. A complex ratio needs many turns to close, so the petals crowd into a dense disc.'],
  ];
  for (const [settings, want] of cases) assert.equal(open('rose', settings).view.caption(), want);
  const { S, view } = open('rose');
  S.ratio = null;
  S.f2 = S.f1 * (1 + Math.sqrt(5)) / 2;
  S.version += 1;
  assert.match(view.caption(), /^No simple ratio lies within ±20 cents, so the nearest fraction with terms up to 32, 21\/13, gives r = cos\(21θ\/13\): 21 × 13 = 273 is odd, so it closes after θ = 13π with 21 petals\./);
});

test('rose: rests while nothing moves, repaints while it turns to a new root', () => {
  const { S, view } = open('rose', { interval: 'P5', tuning: 'just' });
  const c = stage();
  view.frame(c, 600, 600, 0, 1 / 60);
  const layer = layerOf(c);
  for (let i = 0; i < 20; i++) view.frame(c, 600, 600, 0, 1 / 60);
  assert.equal(layer.count('putImageData'), 1);
  S.pcs = [{ pc: 7, w: 1 }];
  for (let i = 0; i < 5; i++) view.frame(c, 600, 600, 0, 1 / 60);
  assert.equal(layer.count('putImageData'), 6, 'the turn to G repaints every frame');
  S.reducedMotion = true;
  view.frame(c, 600, 600, 0, 1 / 60);
  const n = layer.count('putImageData');
  for (let i = 0; i < 60; i++) view.frame(c, 600, 600, 0, 1 / 60);
  assert.equal(layer.count('putImageData'), n);
});
