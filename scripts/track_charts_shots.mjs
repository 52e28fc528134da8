// Screenshots of the track charts on real scans, to look at by eye:
//
//   node scripts/track_charts_shots.mjs build OUT_DIR
//
// The 20-second four-section signal and three minutes of synthesised music,
// each at 1440 and 640 wide, with the playhead placed and a tooltip showing;
// and the music's spectrogram zoomed by keys, labelled in notes and in hertz.
import { mkdir } from 'node:fs/promises';
import { join, resolve } from 'node:path';

const [buildArg = 'build', outArg = 'shots'] = process.argv.slice(2);
process.env.ONDALEUM_BUILD ??= resolve(buildArg);
const out = resolve(outArg);
const { openStage } = await import('../tests/browser/track_charts_stage.mjs');
await mkdir(out, { recursive: true });
/** The spectrogram zoomed by keys: notes with naturals, the same in hertz, then deep enough for cent ticks. */
async function zoomShots(page, width) {
  const shot = (name) => page.locator('#trSpec').screenshot({ path: join(out, `spec-${name}-${width}.png`) });
  await page.mouse.move(0, 0);
  await page.locator('#trSpec canvas').focus();
  for (const k of ['+', '+', '+', 'PageUp', 'PageUp', 'ArrowUp', 'ArrowUp', 'ArrowUp']) await page.keyboard.press(k);
  await page.waitForTimeout(400);
  await shot('zoom-notes');
  await page.locator('#trSpec input[value="hz"]').check();
  await page.waitForTimeout(400);
  await shot('zoom-hz');
  await page.locator('#trSpec input[value="notes"]').check();
  await page.locator('#trSpec canvas').focus();
  for (const k of ['PageUp', 'PageUp', 'PageUp']) await page.keyboard.press(k);
  await page.waitForTimeout(400);
  await shot('zoom-cents');
}

for (const width of [1440, 640]) {
  for (const signal of ['sections', 'music']) {
    const stage = await openStage({ width, height: 900 });
    try {
      const info = await stage.mount(signal);
      await stage.page.evaluate((d) => { window.charts.set({ pos: d * 0.4 }); window.charts.playstate(false); }, info.duration);
      const box = await stage.page.locator('#trTimeline canvas').boundingBox();
      await stage.page.mouse.move(box.x + 64 + 0.62 * (box.width - 64), box.y + 40);
      const path = join(out, `charts-${signal}-${width}.png`);
      await stage.page.locator('main').screenshot({ path });
      const spec = await stage.page.locator('#trSpec canvas').boundingBox();
      await stage.page.mouse.move(spec.x + 64 + 0.3 * (spec.width - 64), spec.y + 90);
      await stage.page.locator('#trSpec').screenshot({ path: join(out, `spec-tip-${signal}-${width}.png`) });
      if (signal === 'music') await zoomShots(stage.page, width);
      if (stage.errors.length) console.error(stage.errors.join('\n'));
      console.log(path, `scan ${Math.round(info.ms)} ms, sections at ${info.starts.join(', ')}`);
    } finally {
      await stage.close();
    }
  }
}
