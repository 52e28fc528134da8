// The shell's pages in a real browser: the policy, and how links behave.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { openLab } from './harness.mjs';

let lab;
before(async () => { lab = await openLab(); });
after(async () => { await lab?.close(); });

function inlineScriptOf(html) {
  const scripts = [...html.matchAll(/<script(?![^>]*\bsrc=)[^>]*>([\s\S]*?)<\/script>/gi)];
  assert.equal(scripts.length, 1, 'one inline script per page');
  return scripts[0][1];
}

test('each page carries its own script hash and a fresh style nonce', async () => {
  for (const path of ['index.html', 'guide.html']) {
    const first = await fetch(lab.url + path);
    const second = await fetch(lab.url + path);
    const html = await first.text();
    const policy = first.headers.get('content-security-policy');
    const hash = createHash('sha256').update(inlineScriptOf(html)).digest('base64');
    assert.ok(policy.includes(`'sha256-${hash}'`), `${path}: ${policy}`);
    const nonce = html.match(/<style nonce="([^"]+)"/)[1];
    assert.ok(policy.includes(`'nonce-${nonce}'`));
    assert.notEqual(policy, second.headers.get('content-security-policy'));
  }
});

test('the page runs its own script and refuses an injected inline one', async () => {
  const { page } = lab;
  const violations = [];
  page.on('console', (m) => { if (/Content Security Policy/i.test(m.text())) violations.push(m.text()); });
  await page.goto(lab.url);
  await page.evaluate(() => {
    window.__injected = false;
    const s = document.createElement('script');
    s.textContent = 'window.__injected = true';
    document.body.append(s);
  });
  assert.equal(await page.evaluate(() => window.__injected), false);
  assert.ok(violations.length > 0, 'the browser reports the refused script');
  assert.equal(await page.title(), 'Ondaleum Lab · Resonance Garden');
});

test('core.wasm is served and compiles under the policy', async () => {
  await lab.page.goto(lab.url);
  const exports = await lab.page.evaluate(async () => {
    const { instance } = await WebAssembly.instantiateStreaming(fetch('/core.wasm'), {
      env: { emscripten_notify_memory_growth() {} },
      wasi_snapshot_preview1: new Proxy({}, { get: () => () => 0 }),
    });
    return Object.keys(instance.exports);
  });
  assert.ok(exports.includes('ondaleum_abi_version'));
});

test('an https link in either page leaves the page where it is', async () => {
  const { page } = lab;
  for (const path of ['index.html', 'guide.html']) {
    await page.goto(lab.url + path);
    await page.waitForLoadState('load');
    await page.evaluate(() => {
      const a = document.createElement('a');
      a.href = 'https://example.org/reference';
      a.id = 'outside';
      a.textContent = 'A reference';
      document.body.prepend(a);
    });
    const before = lab.outside.length;
    await page.click('#outside');
    await page.waitForTimeout(300);
    assert.equal(page.url(), lab.url + path);
    assert.ok(lab.outside.slice(before).includes('https://example.org/reference'), 'handed on as a navigation');
    assert.equal(await page.locator('#outside').count(), 1, 'the page itself is still there');
  }
});

test('guide.html#calculations opens in place', async () => {
  const { page } = lab;
  await page.goto(lab.url + 'guide.html');
  await page.evaluate(() => {
    const a = document.createElement('a');
    a.href = 'guide.html#calculations';
    a.id = 'inside';
    a.textContent = 'Calculations';
    document.body.prepend(a);
  });
  await page.click('#inside');
  await page.waitForURL(/guide\.html#calculations$/);
  assert.equal(await page.evaluate(() => document.querySelector(':target')?.id), 'calculations');
});

test('the loop-back server refuses foreign Host headers', async () => {
  const { request } = await import('node:http');
  const get = (host) => new Promise((resolve, reject) => {
    const req = request({ host: '127.0.0.1', port: lab.server.port, path: '/index.html', headers: { Host: host } }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode));
    });
    req.on('error', reject);
    req.end();
  });
  assert.equal(await get('evil.example'), 403);
  assert.equal(await get('localhost'), 200);
});

test('the injected opener hands only new-window mailto: and tel: links to the shell', async () => {
  const { readFile } = await import('node:fs/promises');
  const opener = await readFile(`${process.env.ONDALEUM_SOURCE}/shell/opener.js`, 'utf8');
  const page = await lab.context.newPage();
  // Stand-in for the web view's message channel to the shell.
  await page.addInitScript(() => {
    window.__posted = [];
    window.webkit = { messageHandlers: { opener: { postMessage: (m) => window.__posted.push(JSON.parse(m)) } } };
  });
  await page.addInitScript(opener);
  await page.goto(lab.url + 'index.html');
  await page.evaluate(() => {
    for (const [id, href, target] of [['plain', 'mailto:a@example.org', ''], ['blank', 'mailto:a@example.org', '_blank'],
      ['tel', 'tel:+15550100', '_blank'], ['file', 'file:///etc/passwd', '_blank']]) {
      const a = document.createElement('a');
      a.id = id; a.href = href; a.textContent = id;
      if (target) a.target = target;
      document.body.prepend(a);
    }
  });
  const posted = async () => page.evaluate(() => window.__posted.map((m) => `${m.cmd} ${m.url}`));
  await page.click('#plain');
  assert.deepEqual(await posted(), []);
  await page.click('#blank');
  await page.click('#tel');
  await page.click('#file');
  await page.click('#plain', { modifiers: ['Shift'] });
  assert.deepEqual(await posted(), ['open_url mailto:a@example.org', 'open_url tel:+15550100', 'open_url mailto:a@example.org']);
  await page.close();
});
