// The track spectrogram zoomed and panned on ten minutes of 48 kHz audio in
// headless Chromium: the page thread's longest frame gap and its long tasks
// (over 50 ms) while the view changes by keys and wheel, the duration of
// each task the charts run (redraws, colouring a zoomed window from the
// scan's cells), and the time from a key to the settled redraw. All are wall
// times: on a busy machine they stretch.
//
//   ONDALEUM_BUILD=build node bench/spec_zoom_bench.mjs [rounds]
//
// Figures, not a test: nothing here fails on a time.
import { resolve } from 'node:path';

process.env.ONDALEUM_BUILD = resolve(process.env.ONDALEUM_BUILD ?? 'build');
const rounds = Number(process.argv[2] ?? 3);
const { openStage } = await import('../tests/browser/track_charts_stage.mjs');

const stage = await openStage({ width: 1440, height: 900 });
const { page } = stage;
try {
  // The charts draw in tasks of their own (a message to themselves): time each one.
  await page.evaluate(() => {
    window.taskMs = [];
    const d = Object.getOwnPropertyDescriptor(MessagePort.prototype, 'onmessage');
    Object.defineProperty(MessagePort.prototype, 'onmessage', {
      get() { return d.get.call(this); },
      set(fn) {
        d.set.call(this, function timed(e) {
          const t = performance.now();
          try { return fn.call(this, e); } finally { if (window.timing) window.taskMs.push(performance.now() - t); }
        });
      },
    });
  });
  const info = await stage.mount('ten');
  console.log(`scan of ${info.duration} s: ${Math.round(info.ms)} ms (before the measurements)`);
  await page.waitForFunction(() => window.charts.colours('trSpec') > 20, null, { timeout: 60000 });
  // The scan's own aftermath (its arrays let go) is not the zoom's.
  await page.waitForTimeout(1000);
  await page.evaluate(() => {
    window.timing = true;
    window.longTasks = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.longTasks.push(Math.round(e.duration));
    }).observe({ type: 'longtask' });
    window.gaps = [];
    let last = performance.now();
    const tick = (now) => { window.gaps.push(now - last); last = now; requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
  });
  const canvas = page.locator('#trSpec canvas');
  const box = await canvas.boundingBox();
  const settle = () => page.waitForTimeout(250);
  const steps = [];
  for (let r = 0; r < rounds; r++) {
    await canvas.focus();
    for (const key of ['+', '+', '+', '+', 'PageUp', 'PageUp', 'Shift+ArrowRight', 'Shift+ArrowRight', 'ArrowUp', '+']) {
      const t0 = Date.now();
      await page.keyboard.press(key);
      // Until the zoomed window's own image is drawn: no task left pending.
      await page.evaluate(() => new Promise((done) => setTimeout(() => requestAnimationFrame(() => setTimeout(done, 0)), 0)));
      steps.push(Date.now() - t0);
      await settle();
    }
    await page.mouse.move(box.x + 64 + 0.5 * (box.width - 64), box.y + 100);
    for (let i = 0; i < 10; i++) {
      await page.mouse.wheel(0, i < 5 ? -240 : 240);
      await page.waitForTimeout(30);
    }
    await settle();
    await canvas.focus();
    await page.keyboard.press('Home');
    await settle();
  }
  const { gaps, longTasks, taskMs } = await page.evaluate(() => ({
    gaps: window.gaps.slice(1), longTasks: window.longTasks, taskMs: window.taskMs,
  }));
  taskMs.sort((a, b) => a - b);
  const q = (a, f) => a[Math.min(a.length - 1, Math.floor(f * a.length))].toFixed(1);
  console.log(`the charts' own tasks (${taskMs.length}: redraws and colouring steps): p50 ${q(taskMs, 0.5)} ms, `
    + `p99 ${q(taskMs, 0.99)} ms, max ${taskMs.at(-1).toFixed(1)} ms`);
  gaps.sort((a, b) => a - b);
  const pick = (q) => gaps[Math.min(gaps.length - 1, Math.floor(q * gaps.length))].toFixed(1);
  console.log(`frame gaps while zooming (${gaps.length} frames): p50 ${pick(0.5)} ms, p99 ${pick(0.99)} ms, max ${gaps.at(-1).toFixed(1)} ms`);
  console.log(`long tasks (> 50 ms): ${longTasks.length}${longTasks.length ? ` (${longTasks.join(', ')} ms)` : ''}`);
  steps.sort((a, b) => a - b);
  console.log(`key to settled redraw: median ${steps[steps.length >> 1]} ms, max ${steps.at(-1)} ms (includes the driver's round trips)`);
  if (stage.errors.length) console.error(stage.errors.join('\n'));
} finally {
  await stage.close();
}
