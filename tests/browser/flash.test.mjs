// The stage's flash guard on real canvases in Chromium: a busy picture that
// does not flash is left bit for bit, a flashing one is limited to three
// flashes a second, and with "Limit flashing" off nothing is touched. Then
// the switch in the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { openBundle, openLab } from './harness.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');

test('the guard leaves calm pictures alone and limits flashing ones', async () => {
  const { browser, page, wasm } = await openBundle(root, 'tests/browser/flash_page.ts');
  try {
    const run = (scene, enabled) => page.evaluate(
      ([b64, s, on]) => window.flashCheck(Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)), s, on), [wasm, scene, enabled]);

    for (const [scene, enabled, limited] of [['calm', true, false], ['patch', true, false], ['full', true, true], ['full', false, false]]) {
      const r = await run(scene, enabled);
      const name = `${scene}, guard ${enabled ? 'on' : 'off'}`;
      assert.deepEqual(r.warnings, [], name);
      if (limited) {
        assert.ok(r.inFlashes > 3, `${name}: the input flashes (${r.inFlashes})`);
        assert.ok(r.limited > 0 && r.changed === r.limited, `${name}: ${r.limited} limited, ${r.changed} changed`);
        assert.ok(r.outFlashes <= 3, `${name}: ${r.outFlashes} flashes shown in a second`);
      } else {
        assert.equal(r.changed, 0, `${name}: frames left bit for bit`);
        assert.equal(r.limited, 0, name);
      }
    }
  } finally {
    await browser.close();
  }
});

test('"Limit flashing" is on at start and switches the guard for the page', async () => {
  const lab = await openLab();
  try {
    const { page } = lab;
    await page.goto(lab.url);
    await page.waitForFunction(() => window.ondaleum?.loop?.flash?.cells > 0);
    const box = page.getByRole('checkbox', { name: 'Limit flashing' });
    assert.equal(await box.isChecked(), true);
    assert.equal(await page.evaluate(() => window.ondaleum.S.limitFlashing), true);
    await box.uncheck();
    assert.equal(await page.evaluate(() => window.ondaleum.S.limitFlashing), false);
    assert.deepEqual(lab.consoleErrors, []);
  } finally {
    await lab.close();
  }
});
