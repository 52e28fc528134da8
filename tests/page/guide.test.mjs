// The guide's pure pieces: the explorer's readouts through core.wasm, as the
// page computes them, and the search's folding of case and accents.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

const build = process.env.ONDALEUM_BUILD;
const { loadCore, bindCore } = await import(join(build, 'node/core.mjs'));
const { explain, short, signed, foldText, queryParts, matches } = await import(join(build, 'node/guide.mjs'));
const core = bindCore(await loadCore(await readFile(join(build, 'page/core.wasm'))));

test('explorer readouts', () => {
  const cases = [
    [220, 330, { ratio: '3 : 2', deviation: '0.000¢ from the ratio', cents: '701.96¢', beat: '0.000 Hz', harmonics: '|2 × 330 − 3 × 220|', fold: null }],
    [220, 331, { ratio: '3 : 2', deviation: '+5.238¢ from the ratio', beat: '2.000 Hz', harmonics: '|2 × 331 − 3 × 220|' }],
    [660, 220, { ratio: '3 : 2', beat: '0.000 Hz', harmonics: '|2 × 330 − 3 × 220|' }],
    [220, 440, { ratio: '2 : 1', cents: '1200.00¢', fold: null }],
    [100, 102.93, { ratio: 'No match', deviation: 'No simple ratio within ±20¢', beat: '—', harmonics: 'A ratio is needed for this readout' }],
  ];
  for (const [one, two, want] of cases) {
    const r = explain(core, one, two);
    assert.equal(r.valid, true);
    for (const [k, v] of Object.entries(want)) assert.equal(r[k], v, `${one}, ${two}: ${k}`);
  }
  assert.match(explain(core, 660, 220).fold, /from 660 Hz to 330 Hz/);
  assert.equal(explain(core, 220, 330).windowLine, 'The same 18.18 ms window for both waves. These are mathematical sine waves.');
});

test('explorer waves: 641 points, or none past 48 cycles in the window', () => {
  const r = explain(core, 100, 9000);
  assert.equal(r.one.points.split(' ').length, 641);
  assert.equal(r.one.points.split(' ')[0], '12.00,49.00');
  assert.equal(r.one.points.split(' ')[640], '648.00,49.00');
  assert.equal(r.two.points, '');
  assert.equal(r.two.label, 'Second · 9000 Hz · too many cycles to plot at this scale');
  // 12 × 4 cycles exactly: still drawn.
  assert.notEqual(explain(core, 100, 1200).two.points, '');
});

test('explorer refuses frequencies outside 40–9,000 Hz, each field on its own', () => {
  const cases = [[39, 330, true, false], [220, 9000.001, false, true], [NaN, Infinity, true, true], [40, 9000, false, false]];
  for (const [one, two, invalidOne, invalidTwo] of cases) {
    const r = explain(core, one, two);
    assert.equal(r.valid, !invalidOne && !invalidTwo, `${one}, ${two}`);
    if (!r.valid) assert.deepEqual([r.invalidOne, r.invalidTwo], [invalidOne, invalidTwo]);
  }
});

test('number texts', () => {
  assert.deepEqual([330, 9000, 261.6256, 0.1, 2.0006].map(short), ['330', '9000', '261.626', '0.1', '2.001']);
  assert.deepEqual([5.2381, -1.955, -0.0001, 0].map(signed), ['+5.238', '\u22121.955', '0.000', '0.000']);
});

test('search folds case and accents and needs every word', () => {
  assert.equal(foldText('Résonance ÉTÉ'), 'resonance ete');
  assert.deepEqual(queryParts('  Flat   TÔPS '), ['flat', 'tops']);
  assert.deepEqual(queryParts('   '), []);
  assert.equal(matches('flat topped runs', ['flat', 'tops']), false);
  assert.equal(matches('flat tops flat topped', ['flat', 'tops']), true);
  assert.equal(matches('anything', []), true);
});
