// The Scala reader through core.wasm, held to the same table of files and
// readings as the native test (core/tests/scala/expected.tsv).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

const build = process.env.ONDALEUM_BUILD;
const source = process.env.ONDALEUM_SOURCE;
if (!build || !source) throw new Error('set ONDALEUM_BUILD and ONDALEUM_SOURCE');
const { loadCore, bindCore } = await import(join(build, 'node/core.mjs'));
const core = bindCore(await loadCore(await readFile(join(build, 'page/core.wasm'))));
const dir = join(source, 'core/tests/scala');

/** The facade's record for a row of the table. */
function expected(json) {
  const r = JSON.parse(json);
  if ('error' in r) return { line: r.line, error: r.error };
  return {
    scale: {
      description: r.description,
      pitches: r.pitches.map((x) => ({ cents: x.cents, ratio: x.p === null ? null : [x.p, x.q] })),
    },
  };
}

test('every file of the table reads as natively, messages included', async () => {
  const rows = (await readFile(join(dir, 'expected.tsv'), 'utf8')).split('\n').filter(Boolean);
  assert.ok(rows.length > 20);
  for (const row of rows) {
    const [name, json] = row.split('\t');
    const got = core.readScala(await readFile(join(dir, name)));
    assert.deepEqual(JSON.parse(JSON.stringify(got)), expected(json), name);
  }
});

test('a reading names its line, and the ratio search reaches past the octave', () => {
  const bad = core.readScala(new TextEncoder().encode('Bad\n2\n5/4\nfifth\n'));
  assert.deepEqual(bad, { line: 4, error: 'Line 4: “fifth” is not a pitch: write cents with a period (386.314) or a ratio (5/4).' });
  assert.deepEqual(core.simplestRatioWide(3), { p: 3, q: 1, th: Math.log2(3), c: 0 });
  // Bohlen–Pierce degrees 9 and 10 (13 equal steps of 3:1) lie near 15:7 and 7:3.
  const step = Math.log2(3) / 13;
  const ninth = core.simplestRatioWide(2 ** (9 * step));
  const tenth = core.simplestRatioWide(2 ** (10 * step));
  assert.deepEqual([ninth.p, ninth.q, tenth.p, tenth.q], [15, 7, 7, 3]);
  assert.ok(Math.abs(tenth.c + 3.8) < 0.05, `7:3 at ${tenth.c} cents`);
  assert.deepEqual(core.simplestRatioWide(1.5), core.simplestRatio(1.5));
});
