// A scale file in the real window: picked through "From a file…", read by
// the core in WebKit, its degree followed by the readouts.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { openWindow } from './webdriver.mjs';

let lab;
before(async () => {
  lab = await openWindow({ sound: false });
  await lab.waitFor(() => window.ondaleum && document.getElementById('kvInt').textContent !== '–', 'the page to start', 30000);
});
after(() => lab?.close());

test('a 5-limit scale from a file sounds its major third exactly', async () => {
  const path = join(lab.desktop.dir, 'zarlino.scl');
  writeFileSync(path, '! zarlino.scl\nÉchelle juste\n3\n5/4\n3/2\n2/1\n');
  await lab.click('#tu-scale');
  await lab.waitFor(() => window.ondaleum.S.tuning === 'scale', 'the scale tuning');
  await lab.setFiles('#scaleFile', [path]);
  await lab.waitFor(() => window.ondaleum.S.scale?.name === 'zarlino.scl', 'the file to be read');
  assert.equal(await lab.text('#scaleDesc'), 'Échelle juste · 3 notes, repeating at 2/1 (1200.0¢)');
  await lab.script(() => {
    const sel = document.getElementById('interval');
    sel.value = '1';
    sel.dispatchEvent(new Event('change', { bubbles: true }));
  });
  assert.equal(await lab.text('#kvInt'), 'Degree 1 · C4 + 386.3¢');
  assert.equal(await lab.text('#kvRatio'), '5 : 4 · Tenney 4.32');
  assert.equal(await lab.text('#kvBeat'), '0 Hz (exact)');
});
