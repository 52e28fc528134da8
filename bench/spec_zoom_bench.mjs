// The track spectrogram zoomed and panned on ten minutes of 48 kHz audio in
// headless Chromium: the page thread's longest frame gap and its long tasks
// (over 50 ms) while the view changes by keys and wheel, the duration of
// each task the charts run (redraws, colouring a zoomed window from the
// scan's cells), and the time from a key to the settled redraw. Those are
// wall times, which a busy machine stretches; the page thread's own time per
// task comes from a trace.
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
  // The trace gives each page-thread task's own thread time, which other
  // work on a busy machine does not stretch as it stretches wall time.
  const browser = page.context().browser();
  await browser.startTracing(page, { categories: ['toplevel', 'disabled-by-default-devtools.timeline', '__metadata', 'blink.user_timing'] });
  await page.evaluate(() => performance.mark('zoom-from'));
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
  await page.evaluate(() => performance.mark('zoom-to'));
  const trace = JSON.parse((await browser.stopTracing()).toString()).traceEvents;
  const mark = (name) => trace.find((e) => e.name === name && e.cat.includes('blink.user_timing'));
  const [from, to] = [mark('zoom-from'), mark('zoom-to')];
  const main = trace.find((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain' && e.pid === from.pid);
  const tasks = trace.filter((e) => e.ph === 'X' && e.name === 'ThreadControllerImpl::RunTask' && e.pid === main.pid
    && e.tid === main.tid && e.ts >= from.ts && e.ts <= to.ts && e.tdur !== undefined);
  const cpu = tasks.map((e) => e.tdur / 1000).sort((a, b) => a - b);
  const over = tasks.filter((e) => e.tdur > 50000).map((e) => `${Math.round(e.tdur / 1000)} (wall ${Math.round(e.dur / 1000)})`);
  console.log(`page-thread tasks by thread time (${cpu.length}): p50 ${cpu[cpu.length >> 1].toFixed(2)} ms, `
    + `p99 ${cpu[Math.floor(cpu.length * 0.99)].toFixed(1)} ms, max ${cpu.at(-1).toFixed(1)} ms; over 50 ms: `
    + `${over.length ? over.join(', ') : 'none'}`);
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
