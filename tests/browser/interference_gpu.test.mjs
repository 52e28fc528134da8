// Wave Interference's fragment program against the core's evaluation of the
// same shading formula, pixel by pixel, in Chromium's WebGL (software
// rendering is allowed here; the view itself would not draw with it).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { chromium } from 'playwright-core';
import { CHROMIUM_ARGS } from './harness.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');

test('the GPU program paints the formula the core evaluates', async (t) => {
  const bundle = await build({
    entryPoints: [join(root, 'tests/browser/interference_gpu_page.ts')], bundle: true, write: false, format: 'iife',
    target: ['es2022'], absWorkingDir: root, logLevel: 'warning',
  });
  const wasm = await readFile(join(process.env.ONDALEUM_BUILD, 'page/core.wasm'));
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS, headless: true });
  try {
    const page = await browser.newPage();
    await page.setContent('<!doctype html><body></body>');
    await page.addScriptTag({ content: bundle.outputFiles[0].text });
    const r = await page.evaluate(async (b64) => window.gpuCheck(Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))), wasm.toString('base64'));
    if (!r) {
      t.skip('no WebGL in this browser');
      return;
    }
    assert.equal(r.waves, 5);
    // Single precision on the GPU moves steep seam edges by a level or two.
    assert.ok(r.mean < 0.6, `mean difference ${r.mean}`);
    assert.ok(r.over3 / r.n < 0.01, `${r.over3} of ${r.n} pixels differ by more than 3`);
    assert.ok(r.worst <= 12, `worst difference ${r.worst}`);
  } finally {
    await browser.close();
  }
});
