// Saving from the real window: the desktop's own save dialog decides where a
// file goes (driven here with xdotool, as a person would answer it), a
// cancelled dialog writes nothing, and nothing from outside the page is
// downloaded.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { openWindow, sleep, until } from './webdriver.mjs';

let lab;
before(async () => {
  lab = await openWindow({ sound: false });
  await lab.waitFor(() => window.ondaleum && document.getElementById('kvInt').textContent !== '–', 'the page to start', 30000);
});
after(() => lab?.close());

const xdo = (...args) => spawnSync('xdotool', args, { env: lab.desktop.env, encoding: 'utf8' });
const saveDialog = () => xdo('search', '--onlyvisible', '--name', '^Save$').stdout.trim().split('\n').filter(Boolean)[0];
const files = () => readdirSync(lab.desktop.dir).sort();

/** Clicks `button`, waits for the save dialog and answers it with `keys`. */
async function answer(button, keys) {
  await lab.click(button);
  const dialog = await until(async () => saveDialog(), 'the save dialog', 20000);
  // No window manager here: focus the dialog directly, and answer again if a
  // busy machine let the keys arrive before the dialog took them.
  for (let attempt = 0; attempt < 3 && saveDialog(); attempt++) {
    xdo('windowfocus', '--sync', dialog);
    await sleep(500);
    keys(dialog);
    await until(async () => !saveDialog(), 'the dialog to close', 5000).catch(() => {});
  }
  assert.equal(saveDialog(), undefined, 'the dialog closed');
}

test('a save goes where the dialog was pointed, and the page says so', async () => {
  const target = join(lab.desktop.dir, 'stage picture.png');
  await answer('#saveImage', () => {
    xdo('key', '--clearmodifiers', 'ctrl+a');
    xdo('type', '--delay', '5', target);
    xdo('key', 'Return');
  });
  await until(async () => existsSync(target) && readFileSync(target).length > 1000, 'the file to be written', 10000);
  assert.deepEqual([...readFileSync(target).subarray(1, 4)].map((c) => String.fromCharCode(c)).join(''), 'PNG');
  await lab.waitFor(() => document.getElementById('saveImageStatus').textContent.startsWith('Saved'), 'the report');
  assert.equal(await lab.text('#saveImageStatus'), 'Saved “stage picture.png”.');
});

test('a cancelled save writes nothing', async () => {
  const before = files();
  await answer('#saveImage', () => xdo('key', 'Escape'));
  await lab.waitFor(() => document.getElementById('saveImageStatus').textContent.startsWith('Save cancelled'), 'the report');
  assert.equal(await lab.text('#saveImageStatus'), 'Save cancelled; nothing was written.');
  await sleep(500);
  assert.deepEqual(files(), before);
});

test('a download from outside the page is refused without a dialog', async () => {
  const before = files();
  await lab.script(() => {
    for (const href of ['https://example.org/take.csv', 'data:text/csv,a%2Cb', 'file:///etc/hostname']) {
      const a = document.createElement('a');
      a.href = href;
      a.download = 'take.csv';
      document.body.append(a);
      a.click();
      a.remove();
    }
  });
  await sleep(2000);
  assert.equal(saveDialog(), undefined, 'no save dialog');
  assert.deepEqual(files(), before, 'nothing written');
  assert.match(await lab.url(), /^ondaleum:\/\/app\/index\.html/, 'the lab stays');
});
