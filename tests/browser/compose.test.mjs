// The views whose pictures the module now composes (Chladni sand, Turing
// growth, Water, Sunflower, Spectral Terrain, the Resonance Garden's 2D path) show what the canvas used to
// draw: each frame is compared with the same frame drawn the old way.
// Stretching and edge smoothing are the module's own now, so the pictures
// match within a tolerance, not bit for bit: a small mean difference and few
// pixels clearly apart (edges of grains, seeds and ridges).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { openBundle } from './harness.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');

// [view, width, height, largest mean difference, largest share of pixels > 24 apart]
const CASES = [
  ['chladni', 600, 600, 2, 0.02],
  ['chladni', 900, 900, 2, 0.02],  // the sand layer at half size, doubled
  ['turing', 900, 900, 2, 0.01],
  ['water', 900, 700, 2, 0.01],
  ['phyllotaxis', 900, 900, 1.5, 0.01],
  ['terrain', 900, 900, 2, 0.02],
  ['resonance', 900, 700, 2, 0.01],
];

test('module-composed pictures match the canvas-drawn ones', async () => {
  const { browser, page, wasm } = await openBundle(root, 'tests/browser/compose_page.ts');
  try {
    for (const [view, W, H, mean, far] of CASES) {
      const d = await page.evaluate(([b64, v, w, h]) =>
        window.compose(Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)), v, w, h), [wasm, view, W, H]);
      const name = `${view} ${W} × ${H}: mean ${d.mean.toFixed(2)}, ${(100 * d.far).toFixed(2)} % apart, ${(100 * d.inked).toFixed(1)} % inked`;
      console.log(name);
      assert.ok(d.inked > 0.01, `${name}: the picture is not empty`);
      assert.ok(d.mean <= mean, name);
      assert.ok(d.far <= far, name);
    }
  } finally {
    await browser.close();
  }
});
