// Starts `ondaleum --serve 0` and a headless Debian Chromium for one test file.
import { spawn } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { build } from 'esbuild';
import { chromium } from 'playwright-core';

export const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run', '--disable-quic', '--autoplay-policy=no-user-gesture-required',
];

export function startServer() {
  const exe = process.env.ONDALEUM_EXE;
  if (!exe) throw new Error('ONDALEUM_EXE is not set (run through ctest)');
  const child = spawn(exe, ['--serve', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`server did not start: ${out}`)), 10000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (m) {
        clearTimeout(timer);
        resolve({ url: m[0], port: Number(m[1]), stop: () => child.kill('SIGTERM') });
      }
    });
    child.on('exit', (code) => reject(new Error(`server exited with ${code}: ${out}`)));
  });
}

// A blank page in its own browser with a test page's script bundled in, and
// the build's core.wasm as base64 for the script to instantiate: for tests
// that drive the module directly rather than through the lab.
export async function openBundle(root, entry) {
  const bundle = await build({
    entryPoints: [join(root, entry)], bundle: true, write: false, format: 'iife',
    target: ['es2022'], absWorkingDir: root, logLevel: 'warning',
  });
  const wasm = (await readFile(join(process.env.ONDALEUM_BUILD, 'page/core.wasm'))).toString('base64');
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS, headless: true });
  const page = await browser.newPage();
  await page.setContent('<!doctype html><body></body>');
  await page.addScriptTag({ content: bundle.outputFiles[0].text });
  return { browser, page, wasm };
}

// One server, one browser, one context per test file. `args` are extra
// Chromium switches (the fake capture device's, for instance) and
// `permissions` are granted to the lab's origin.
export async function openLab({ args = [], permissions = [] } = {}) {
  const server = await startServer();
  // Playwright gives every launch a fresh, empty profile of its own.
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: [...CHROMIUM_ARGS, ...args], headless: true });
  const context = await browser.newContext({ viewport: { width: 1440, height: 960 } });
  if (permissions.length) await context.grantPermissions(permissions, { origin: server.url.replace(/\/$/, '') });
  // Nothing leaves this machine: outside requests are refused, as the
  // desktop shell's navigation guard refuses them.
  const outside = [];
  await context.route(/^https?:\/\/(?!127\.0\.0\.1)/, (route) => {
    outside.push(route.request().url());
    return route.abort('aborted');
  });
  const consoleErrors = [];
  const page = await context.newPage();
  page.on('console', (m) => { if (m.type() === 'error') consoleErrors.push(m.text()); });
  page.on('pageerror', (e) => consoleErrors.push(String(e)));
  return {
    url: server.url, server, browser, context, page, outside, consoleErrors,
    async close() {
      await browser.close().catch(() => {});
      server.stop();
    },
  };
}
