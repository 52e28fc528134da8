// A long session in headless Chromium through the served lab, to show that
// nothing grows: a recording playing in a loop, the view switched every 10 s,
// the recording picked again (a whole-track analysis) every 2 minutes, and
// each minute the page's JS heap after a collection, the renderer's resident
// memory and the page's owned listeners/timers, printed as one row.
//
//   ONDALEUM_BUILD=<build> nice -n 19 node bench/soak.mjs [minutes]   (default 60)
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const out = process.env.ONDALEUM_BUILD ? join(process.cwd(), process.env.ONDALEUM_BUILD) : null;
if (!out) throw new Error('set ONDALEUM_BUILD to the build folder');
process.env.ONDALEUM_EXE ??= join(out, 'src/ondaleum');
const minutes = Number(process.argv[2] ?? 60);
const { openLab } = await import('../tests/browser/harness.mjs');
const { tenMinuteWav } = await import('../tests/browser/wav.mjs');

const dir = await mkdtemp(join(tmpdir(), 'ondaleum-soak-'));
const lab = await openLab();
try {
  const page = lab.page;
  const browserCdp = await lab.browser.newBrowserCDPSession();
  const pageCdp = await lab.context.newCDPSession(page);
  const mb = (b) => (b / 2 ** 20).toFixed(1);
  async function sample() {
    await pageCdp.send('HeapProfiler.collectGarbage');
    const { usedSize } = await pageCdp.send('Runtime.getHeapUsage');
    const { processInfo } = await browserCdp.send('SystemInfo.getProcessInfo');
    let rss = 0;
    for (const p of processInfo.filter((q) => q.type === 'renderer')) {
      const status = await readFile(`/proc/${p.id}/status`, 'utf8').catch(() => '');
      rss += 1024 * Number(status.match(/VmRSS:\s+(\d+)/)?.[1] ?? 0);
    }
    const owned = await page.evaluate(() => JSON.stringify(window.ondaleum.owned));
    return { heap: usedSize, rss, owned };
  }

  await page.goto(lab.url);
  await page.waitForFunction(() => window.ondaleum?.S.version >= 1, null, { timeout: 15000 });
  const modes = await page.evaluate(() => [...document.querySelectorAll('#visualizationMode option')].map((o) => o.value));
  const path = join(dir, 'recording.wav');
  await writeFile(path, tenMinuteWav(45));
  const analyse = async () => {
    await page.setInputFiles('#file', path);
    await page.waitForFunction(() => window.ondaleum.track.state() === 'ready', null, { timeout: 120000 });
    await page.click('#fplay');
  };
  await analyse();
  console.log('minute  JS heap MB  renderer MB  views  analyses  owned');
  const start = Date.now();
  let views = 0, analyses = 1, nextSample = 0, nextAnalysis = 2 * 60000;
  while (Date.now() - start < minutes * 60000) {
    const t = Date.now() - start;
    if (t >= nextSample) {
      const s = await sample();
      console.log(`${String(Math.round(t / 60000)).padStart(6)}  ${mb(s.heap).padStart(10)}  ${mb(s.rss).padStart(11)}  ` +
        `${String(views).padStart(5)}  ${String(analyses).padStart(8)}  ${s.owned}`);
      nextSample += 60000;
    }
    if (t >= nextAnalysis) {
      await analyse();
      analyses++;
      nextAnalysis += 2 * 60000;
    }
    await page.selectOption('#visualizationMode', modes[views % modes.length]);
    views++;
    // The recording loops: started again whenever it ends.
    if (!(await page.evaluate(() => window.ondaleum.transport.playing))) await page.click('#fplay');
    await page.waitForTimeout(10000);
  }
  const s = await sample();
  console.log(`end     ${mb(s.heap).padStart(10)}  ${mb(s.rss).padStart(11)}  ${String(views).padStart(5)}  ${String(analyses).padStart(8)}  ${s.owned}`);
} finally {
  await lab.close();
  await rm(dir, { recursive: true, force: true });
}
