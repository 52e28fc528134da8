// What the page benchmarks share: a benchmark driver bundled from bench/,
// loaded into a blank page of Debian's headless Chromium.
import { build } from 'esbuild';
import { chromium } from 'playwright-core';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = join(dirname(fileURLToPath(import.meta.url)), '..');

/**
 * A blank 1000 × 1000 page with `bench/<entry>` bundled into it. Close the
 * returned browser when done.
 */
export async function benchPage(entry) {
  const bundle = await build({
    entryPoints: [join(root, 'bench', entry)], bundle: true, write: false, format: 'iife', target: ['es2022'],
    absWorkingDir: root, logLevel: 'warning',
  });
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--no-first-run'],
  });
  const page = await browser.newPage({ viewport: { width: 1000, height: 1000 } });
  await page.setContent('<!doctype html><body style="margin:0;background:#000"></body>');
  await page.addScriptTag({ content: bundle.outputFiles[0].text });
  return { browser, page };
}
