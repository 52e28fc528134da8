// A page holding only the track panel's two figures, styled by the lab's own
// sheet, with the charts bundled in (track_charts_page.ts). Shared by the
// charts' browser test and the script that takes their screenshots.
import { readFile } from 'node:fs/promises';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { chromium } from 'playwright-core';
import { CHROMIUM_ARGS } from './harness.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');

const MARKUP = `<!doctype html><html><head><meta charset="utf-8"></head><body>
<main style="padding:24px;max-width:1100px"><section class="card track-panel" id="trackPanel" data-state="ready">
<div class="track-out" id="trOut"><figure id="trTimeline"></figure>
<details id="analysis" open><summary>Track analysis</summary><figure id="trSpec"></figure></details>
</div></section></main></body></html>`;

export async function openStage({ width = 1440, height = 900 } = {}) {
  const [bundle, css, wasm] = await Promise.all([
    build({
      entryPoints: [join(root, 'tests/browser/track_charts_page.ts')], bundle: true, write: false, format: 'iife',
      target: ['es2022'], absWorkingDir: root, logLevel: 'warning',
    }),
    readFile(join(root, 'app/index.css'), 'utf8'),
    readFile(join(process.env.ONDALEUM_BUILD, 'page/core.wasm')),
  ]);
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS, headless: true });
  const page = await browser.newPage({ viewport: { width, height } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.setContent(MARKUP);
  await page.addStyleTag({ content: css });
  await page.addScriptTag({ content: bundle.outputFiles[0].text });
  const b64 = wasm.toString('base64');
  return {
    page, errors,
    /** Scans the signal ("sections" or "music") and shows it; resolves to a summary of the result. */
    mount: (signal, why = '') => page.evaluate(([b, s, w]) =>
      window.charts.mount(Uint8Array.from(atob(b), (c) => c.charCodeAt(0)), s, w), [b64, signal, why]),
    close: () => browser.close(),
  };
}
