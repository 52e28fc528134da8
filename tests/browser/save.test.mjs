// Keeping results: the stage saved as a PNG through the browser's download.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { openLab } from './harness.mjs';

let lab;
before(async () => {
  lab = await openLab();
  await lab.page.goto(lab.url);
  await lab.page.waitForFunction(() => window.ondaleum?.loop && document.getElementById('hud')?.textContent !== 'starting…');
});
after(async () => { await lab?.close(); });

/** Decodes PNG bytes in the page: its size and how many distinct colours a sample of it holds. */
async function pictureOf(page, bytes) {
  return page.evaluate(async (b64) => {
    const bin = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const img = await createImageBitmap(new Blob([bin], { type: 'image/png' }));
    const c = new OffscreenCanvas(img.width, img.height);
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, img.width, img.height).data;
    const colours = new Set();
    for (let i = 0; i < px.length; i += 4 * 97) colours.add((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
    return { width: img.width, height: img.height, colours: colours.size };
  }, Buffer.from(bytes).toString('base64'));
}

test('"Save image" downloads the stage at its drawing size, named after the source and view', async () => {
  const { page } = lab;
  await page.selectOption('#visualizationMode', 'chladni');
  await page.waitForTimeout(600);
  const size = await page.evaluate(() => {
    const c = document.getElementById('plate');
    return { width: c.width, height: c.height };
  });
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#saveImage')]);
  assert.equal(download.suggestedFilename(), 'Interval Lab · Chladni sand.png');
  const picture = await pictureOf(page, await readFile(await download.path()));
  assert.deepEqual({ width: picture.width, height: picture.height }, size);
  assert.ok(picture.colours > 8, `a drawn picture, not a blank one (${picture.colours} colours)`);
  await page.waitForFunction(() => document.getElementById('saveImageStatus').textContent.startsWith('Downloading'));
  assert.equal(await page.textContent('#saveImageStatus'), 'Downloading “Interval Lab · Chladni sand.png”.');
});
