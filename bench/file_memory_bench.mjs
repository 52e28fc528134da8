// What a large picked file costs the page, through the served lab in
// headless Chromium, as a user picks files: the longest page tasks from the
// pick to "ready" (by wall time from the long-task observer, by the page
// thread's own time from a trace), and the renderer's memory (resident
// size of its processes, and the JS heap after a collection) at start-up,
// after a ten-minute WAV, FLAC, AIFF and Ogg Vorbis and a twelve-minute WAV, and a while
// after a four-second WAV replaced them. The memory should come back to within 50 MB of start-up.
//
//   ONDALEUM_BUILD=<build> node bench/file_memory_bench.mjs [settle-seconds]   (default 60)
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const out = process.env.ONDALEUM_BUILD ? join(process.cwd(), process.env.ONDALEUM_BUILD) : null;
if (!out) throw new Error('set ONDALEUM_BUILD to the build folder');
process.env.ONDALEUM_EXE ??= join(out, 'src/ondaleum');
const settle = Number(process.argv[2] ?? 60);
const { openLab } = await import('../tests/browser/harness.mjs');
const { tenMinuteAs, tenMinuteWav } = await import('../tests/browser/wav.mjs');

const dir = await mkdtemp(join(tmpdir(), 'ondaleum-memory-'));
const lab = await openLab();
try {
  const browserCdp = await lab.browser.newBrowserCDPSession();
  const pageCdp = await lab.context.newCDPSession(lab.page);
  const mb = (bytes) => `${(bytes / 2 ** 20).toFixed(0)} MB`;
  // Resident memory of every renderer process, and the page's JS heap after a collection.
  async function memory() {
    await pageCdp.send('HeapProfiler.collectGarbage');
    const { usedSize } = await pageCdp.send('Runtime.getHeapUsage');
    const { processInfo } = await browserCdp.send('SystemInfo.getProcessInfo');
    let rss = 0;
    for (const p of processInfo.filter((q) => q.type === 'renderer')) {
      const status = await readFile(`/proc/${p.id}/status`, 'utf8').catch(() => '');
      rss += 1024 * Number(status.match(/VmRSS:\s+(\d+)/)?.[1] ?? 0);
    }
    return { rss, heap: usedSize };
  }
  const show = (what, m, base) => console.log(`${what.padEnd(44)} renderer ${mb(m.rss).padStart(7)}` +
    (base ? ` (${m.rss >= base.rss ? '+' : ''}${mb(m.rss - base.rss)})` : '') + `   JS heap ${mb(m.heap)}`);

  await lab.page.goto(lab.url);
  await lab.page.waitForFunction(() => window.ondaleum?.S.version >= 1, null, { timeout: 15000 });
  await lab.page.evaluate(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.longTasks.push({ start: e.startTime, duration: e.duration });
    }).observe({ type: 'longtask', buffered: true });
  });
  const start = await memory();
  show('start-up', start);

  // Page-thread tasks over 50 ms of the page thread's own time (the trace's
  // thread time), which a busy machine does not stretch as it stretches wall time.
  async function heavyTasks(run) {
    await lab.browser.startTracing(lab.page, { categories: ['toplevel', 'disabled-by-default-devtools.timeline', '__metadata', 'blink.user_timing'] });
    await lab.page.evaluate(() => performance.mark('bench-from'));
    await run();
    await lab.page.evaluate(() => performance.mark('bench-to'));
    const trace = JSON.parse((await lab.browser.stopTracing()).toString()).traceEvents;
    const mark = (name) => trace.find((e) => e.name === name && e.cat.includes('blink.user_timing'));
    const [a, b] = [mark('bench-from'), mark('bench-to')];
    const main = trace.find((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain' && e.pid === a.pid);
    return trace.filter((e) => e.ph === 'X' && e.name === 'ThreadControllerImpl::RunTask' && e.pid === main.pid
      && e.tid === main.tid && e.ts < b.ts && e.ts + e.dur > a.ts && e.tdur > 50000)
      .map((e) => `${Math.round(e.tdur / 1000)} ms (${e.args?.src_func ?? '?'})`);
  }

  async function pick(name, bytes, done) {
    const path = join(dir, name);
    await writeFile(path, bytes);
    let from = 0, to = 0;
    const heavy = await heavyTasks(async () => {
      from = await lab.page.evaluate(() => performance.now());
      await lab.page.setInputFiles('#file', path);
      await lab.page.waitForFunction(done, name, { timeout: 240000, polling: 200 });
      to = await lab.page.evaluate(() => performance.now());
    });
    const long = await lab.page.evaluate(([a, b]) => window.longTasks.filter((t) => t.start < b && t.start + t.duration > a)
      .map((t) => Math.round(t.duration)), [from, to]);
    console.log(`${name}: pick to ready ${((to - from) / 1000).toFixed(1)} s; page tasks over 50 ms: ` +
      `${long.length ? long.sort((x, y) => y - x).join(', ') + ' ms' : 'none'} by wall time, ` +
      `${heavy.length ? heavy.join(', ') : 'none'} by thread time`);
    await rm(path);
  }
  const scanned = (name) => window.ondaleum.track.state() === 'ready' && document.getElementById('fname').textContent.startsWith(name);
  // Over ten minutes the panel refuses the scan; the file is ready to play once its integrity is known.
  const refused = () => window.ondaleum.track.state() === 'error' && window.ondaleum.S.integrity?.level !== undefined
    && !document.getElementById('fplay').disabled;
  await pick('ten-minutes.wav', tenMinuteWav(600), scanned);
  show('after a ten-minute WAV', await memory(), start);
  for (const name of ['ten-minutes.flac', 'ten-minutes.aiff', 'ten-minutes.ogg']) {
    const made = await tenMinuteAs(join(dir, `made-${name}`));
    await pick(name, await readFile(made), scanned);
    await rm(made);
    show(`after a ten-minute ${{ flac: 'FLAC', aiff: 'AIFF', ogg: 'Ogg Vorbis' }[name.split('.')[1]]}`, await memory(), start);
  }
  await pick('twelve-minutes.wav', tenMinuteWav(720), refused);
  show('after a twelve-minute WAV', await memory(), start);
  await pick('four-seconds.wav', tenMinuteWav(4), scanned);
  show('a four-second WAV replaced it', await memory(), start);
  await new Promise((r) => setTimeout(r, settle * 1000));
  show(`${settle} s later`, await memory(), start);
} finally {
  await lab.close();
  await rm(dir, { recursive: true, force: true });
}
