// The scales that come with the lab, read by the core's Scala reader as a
// file would be, against the definitions they were written from.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

const build = process.env.ONDALEUM_BUILD;
if (!build) throw new Error('set ONDALEUM_BUILD to the build folder');
const app = await import(join(build, 'node/app.mjs'));
const { loadCore, bindCore } = await import(join(build, 'node/core.mjs'));
const core = bindCore(await loadCore(await readFile(join(build, 'page/core.wasm'))));

const near = (got, want, tol, what) => assert.ok(Math.abs(got - want) <= tol, `${what}: got ${got}, want ${want} ± ${tol}`);
const cents = (r) => 1200 * Math.log2(r);

test('every shipped scale reads, rises and ends on its period', () => {
  const want = {
    '19-tone equal temperament': [19, [2, 1]],
    '31-tone equal temperament': [31, [2, 1]],
    'Quarter-comma meantone': [12, [2, 1]],
    Pythagorean: [12, [2, 1]],
    '5-limit just major': [7, [2, 1]],
    'Bohlen–Pierce': [13, [3, 1]],
  };
  assert.deepEqual(app.SHIPPED_SCALES.map((s) => s.name), Object.keys(want));
  const read = {};
  for (const s of app.SHIPPED_SCALES) {
    const r = core.readScala(new TextEncoder().encode(s.text));
    assert.ok('scale' in r, `${s.name}: ${r.error}`);
    const [n, period] = want[s.name];
    assert.equal(r.scale.pitches.length, n, s.name);
    assert.deepEqual(r.scale.pitches.at(-1).ratio, period, s.name);
    read[s.name] = r.scale.pitches;
  }

  // Equal steps: degree k of 31 is k · 1200/31 cents; Bohlen–Pierce divides 3:1 in 13.
  near(read['31-tone equal temperament'][17].cents, 18 * 1200 / 31, 5e-6, '31-TET degree 18');
  near(read['19-tone equal temperament'][5].cents, 6 * 1200 / 19, 5e-6, '19-TET degree 6');
  near(read['Bohlen–Pierce'][8].cents, 9 * cents(3) / 13, 5e-6, 'Bohlen–Pierce degree 9');
  // Quarter-comma meantone: the major third (degree 4, E) is a pure 5/4 and
  // the fifth (degree 7, G) a quarter of a syntonic comma (81/80) narrow.
  const meantone = read['Quarter-comma meantone'];
  near(meantone[3].cents, cents(5 / 4), 5e-6, 'meantone third');
  near(meantone[6].cents, cents(3 / 2) - cents(81 / 80) / 4, 5e-6, 'meantone fifth');
  assert.ok(meantone.every((p) => p.ratio === null || p === meantone.at(-1)));
  // Pythagorean: the third is the ditone 81/64, and every note a chain of 3/2.
  const pyth = read.Pythagorean;
  assert.deepEqual(pyth[3].ratio, [81, 64]);
  const threeLimit = (t) => {
    while (t % 2 === 0) t /= 2;
    while (t % 3 === 0) t /= 3;
    return t === 1;
  };
  assert.ok(pyth.every((p) => threeLimit(p.ratio[0]) && threeLimit(p.ratio[1])));
  assert.deepEqual(read['5-limit just major'].map((p) => p.ratio),
    [[9, 8], [5, 4], [4, 3], [3, 2], [5, 3], [15, 8], [2, 1]]);
});
