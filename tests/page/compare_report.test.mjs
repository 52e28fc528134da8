// The comparison's side-by-side rows from a record: a DC offset is read from
// the integrity flag that states it, and a recording without one says so
// rather than claiming it has none.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');
const bundle = await build({
  stdin: { contents: "export { sideBySide } from './panel/compare_report';", resolveDir: root, loader: 'ts' },
  bundle: true, write: false, format: 'esm', platform: 'neutral', logLevel: 'warning',
});
const { sideBySide } = await import('data:text/javascript;base64,' + Buffer.from(bundle.outputFiles[0].text).toString('base64'));

test('side by side: clipping, the DC offset and the flags of each recording', () => {
  const flags = (...texts) => ({ integrity: { flags: texts.map((text) => ({ text })) } });
  const record = {
    a: flags(),
    b: flags('clipping: 0.425 % of samples, longest flat run 43', 'DC offset 1.20 % FS'),
    differences: {
      integrity: { a: 'Clean', b: 'Distorted' },
      peakDb: { a: -6, b: -0.1 },
      clipping: { a: { passages: 0, samples: 0 }, b: { passages: 1, samples: 5403 } },
      verdict: { a: { harmony: 'Harmonious', integrity: 'Clean' }, b: { harmony: 'Harmonious', integrity: 'Distorted' } },
      harmony: { a: 94, b: NaN },
    },
  };
  const rows = Object.fromEntries(sideBySide(record, ['take.wav', 'copy.wav']).map(([what, a, b]) => [what, [a, b]]));
  assert.deepEqual(rows['DC offset'], ['Not flagged', '1.20 % FS']);
  assert.deepEqual(rows.Clipping, ['None', '1 passage · 5\u00a0403 samples']);
  assert.deepEqual(rows.Flags, ['None', 'clipping: 0.425 % of samples, longest flat run 43; DC offset 1.20 % FS']);
  assert.deepEqual(rows['Track harmony'], ['94 / 100', 'none']);
});
