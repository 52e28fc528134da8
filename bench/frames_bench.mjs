// The frames benchmark of record: displayed frames of every view in the real
// page, in headless Chromium and in the real window (WebKitGTK under Xvfb,
// driven through WebDriver), both at 1440 × 960, with a 12-TET minor second
// sounding and with a file playing, on the machine as it is ("quiet") and
// under a fixed load the benchmark starts and stops itself: two processes
// spinning (one per core) and a second headless Chromium page drawing the
// heaviest view. Frames are measured from outside the render loop (the
// interval between display callbacks of a second observer), beside what the
// loop itself reports: the tier it settled on, its whole-frame figure and
// the view's call alone, and the display period it learnt ("–": none, the
// display keeps no steady period), and the share of frames whose fence it
// took ("fenced": the others ran beside the page's own work and count their
// call alone). Under load, each view is then left alone
// with the load stopped and the time it takes to climb back to its quiet
// tier is printed ("back"; "no" when it is not back within 10 s).
//
//   node bench/frames_bench.mjs [BUILD] [--engines chromium,window] [--modes tones,file]
//        [--loads quiet,load] [--views spectrum,chladni,…] [--settle 8] [--measure 4]
//        [--heavy terrain] [--shots DIR]
//
// Every option narrows or sets one thing, so one row can be rerun, e.g.
//   node bench/frames_bench.mjs build --engines window --modes tones --loads load --views chladni
// Quiet figures need an idle machine: the header of every table gives the
// load average it was taken at. --shots keeps a screenshot of each view
// after its measurement, named ENGINE-MODE-LOAD-VIEW.png.
import { spawn } from 'node:child_process';
import { mkdirSync, writeFileSync, mkdtempSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { CHROMIUM_ARGS, startServer } from '../tests/browser/harness.mjs';
import { tenMinuteWav } from '../tests/browser/wav.mjs';

const argv = process.argv.slice(2);
const opt = (name, dflt) => {
  const i = argv.indexOf(`--${name}`);
  return i >= 0 ? argv[i + 1] : dflt;
};
const list = (name, dflt) => opt(name, dflt).split(',').filter(Boolean);
const build = resolve(argv[0] && !argv[0].startsWith('--') ? argv[0] : 'build');
const ENGINES = list('engines', 'chromium,window');
const MODES = list('modes', 'tones,file');
const LOADS = list('loads', 'quiet,load');
const ONLY = list('views', '');
const SETTLE = Number(opt('settle', '8')) * 1000;
const MEASURE = Number(opt('measure', '4')) * 1000;
const HEAVY = opt('heavy', 'terrain');
const SHOTS = opt('shots', '');
const BACK_WITHIN = 10000;
const NAMES = ['Low', 'Medium', 'High', 'Ultra'];
const W = 1440, H = 960;

process.env.ONDALEUM_EXE ??= join(build, 'src/ondaleum');
if (SHOTS) mkdirSync(SHOTS, { recursive: true });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A four-minute recording (a fifth whose level steps every 20 s) for "file".
let wavPath = '';
function recording() {
  if (!wavPath) {
    wavPath = join(mkdtempSync(join(tmpdir(), 'ondaleum-frames-')), 'fifth.wav');
    writeFileSync(wavPath, tenMinuteWav(240));
  }
  return wavPath;
}

// ── the page side (run in either engine) ──────────────────────────────────

function setSelect([id, value]) {
  const s = document.getElementById(id);
  s.value = value;
  s.dispatchEvent(new Event('input', { bubbles: true }));
  s.dispatchEvent(new Event('change', { bubbles: true }));
  return s.value === value;
}

function showView(view) {
  const s = document.getElementById('visualizationMode');
  s.value = view;
  s.dispatchEvent(new Event('change', { bubbles: true }));
  document.getElementById('plateWrap').scrollIntoView({ block: 'center', behavior: 'instant' });
  return window.ondaleum.S.mode === view;
}

function observe(ms) {
  return new Promise((done) => {
    const gaps = [];
    let last = 0;
    const before = window.ondaleum.loop;
    const end = performance.now() + ms;
    const tick = (ts) => {
      if (last) gaps.push(ts - last);
      last = ts;
      if (ts < end) { requestAnimationFrame(tick); return; }
      const loop = window.ondaleum.loop;
      const fenced = loop.fenced - before.fenced;
      const shared = loop.shared - before.shared;
      done({ gaps, tier: window.ondaleum.S.tier, call: loop.callMs ?? loop.emaMs, ring: Array.from(loop.ring), period: loop.period, fenced: fenced / (fenced + shared) });
    };
    requestAnimationFrame(tick);
  });
}

const tierNow = () => window.ondaleum.S.tier;
const playing = () => !!window.ondaleum.transport?.playing;

// ── engines ───────────────────────────────────────────────────────────────

async function chromiumEngine(url) {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS, headless: true });
  const page = await browser.newPage({ viewport: { width: W, height: H } });
  await page.goto(url);
  await page.waitForFunction(() => window.ondaleum?.S.version >= 1, null, { timeout: 30000 });
  return {
    run: (fn, arg) => page.evaluate(fn, arg),
    click: (css) => page.click(css),
    setFile: (path) => page.setInputFiles('#file', path),
    shot: (path) => page.screenshot({ path }),
    close: () => browser.close(),
  };
}

async function windowEngine() {
  const { openWindow } = await import('../tests/desktop/webdriver.mjs');
  const lab = await openWindow();
  await lab.call('POST', '/window/rect', { width: W, height: H }).catch(() => {});
  await lab.waitFor(() => window.ondaleum && window.ondaleum.S.version >= 1, 'the page to start', 30000);
  return {
    run: (fn, arg) => lab.script(fn, arg),
    click: (css) => lab.click(css),
    setFile: (path) => lab.setFiles('#file', [path]),
    shot: (path) => lab.screenshot(path),
    close: () => lab.close(),
  };
}

async function startSound(e, mode) {
  if (mode === 'tones') {
    await e.run(setSelect, ['interval', 'm2']);
    await e.run(() => { document.getElementById('tu-tet').click(); });
    await e.click('#play');
    return;
  }
  await e.setFile(recording());
  const until = Date.now() + 30000;
  while (!(await e.run(() => window.ondaleum.transport?.loaded)) && Date.now() < until) await sleep(200);
  await e.click('#fplay');
  const started = Date.now() + 10000;
  while (!(await e.run(playing))) {
    if (Date.now() > started) throw new Error('the file did not start playing');
    await sleep(200);
  }
  // The track panel scans the file and draws its report once: that is the
  // page's work of a moment, not the first view's frames.
  const scanned = Date.now() + 60000;
  while (!['ready', 'error', 'absent'].includes(await e.run(() => window.ondaleum.track.state())) && Date.now() < scanned) {
    await sleep(250);
  }
  await sleep(1000);
}

// The file is four minutes long: start it again if it has ended.
async function keepPlaying(e, mode) {
  if (mode === 'file' && !(await e.run(playing))) await e.click('#fplay');
}

// ── the load ──────────────────────────────────────────────────────────────

function loadOf(url) {
  let spinners = [];
  let browser = null;
  return {
    async start() {
      spinners = [0, 1].map(() => spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' }));
      browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS, headless: true });
      const page = await browser.newPage({ viewport: { width: W, height: H } });
      await page.goto(url);
      await page.waitForFunction(() => window.ondaleum?.S.version >= 1, null, { timeout: 30000 });
      await page.click('#play');
      await page.evaluate(showView, HEAVY);
    },
    async stop() {
      for (const s of spinners) s.kill('SIGKILL');
      spinners = [];
      await browser?.close();
      browser = null;
    },
  };
}

// ── figures ───────────────────────────────────────────────────────────────

const sorted = (a) => a.slice().sort((x, y) => x - y);
const at = (a, q) => (a.length ? a[Math.min(a.length - 1, Math.floor(q * a.length))] : NaN);

function row(view, r) {
  const g = sorted(r.gaps);
  const ring = sorted(r.ring);
  const fps = (1000 * r.gaps.length) / r.gaps.reduce((s, x) => s + x, 0);
  return { view, p50: at(g, 0.5), p95: at(g, 0.95), fps, tier: r.tier, whole50: at(ring, 0.5), whole95: at(ring, 0.95), call: r.call, period: r.period, fenced: r.fenced };
}

// The issue's targets: quiet, 58 fps at High or better; under load, 45 fps at
// Medium or better in Chromium and 40 fps in the window, and back at the
// quiet tier within 10 s once the load stops.
function verdict(engine, load, r) {
  if (load === 'quiet') return r.fps >= 58 && r.tier >= 2 ? 'meets' : 'misses';
  const ok = engine === 'chromium' ? r.fps >= 45 && r.tier >= 1 : r.fps >= 40;
  return ok && r.back !== 'no' ? 'meets' : 'misses';
}

function print(engine, mode, load, rows) {
  const [l1, l5] = loadavg();
  console.log(`\n${engine} · ${mode} · ${load} · ${W} × ${H} · load average ${l1.toFixed(2)} / ${l5.toFixed(2)} (1 / 5 min)`);
  console.log('view            p50 ms  p95 ms     fps  tier    loop: whole p50/p95 ms  call ms  period  fenced  back    target');
  for (const r of rows) {
    console.log(`${r.view.padEnd(15)} ${r.p50.toFixed(1).padStart(6)} ${r.p95.toFixed(1).padStart(7)} ${r.fps.toFixed(1).padStart(7)}  ${NAMES[r.tier].padEnd(6)}  ${r.whole50.toFixed(1).padStart(17)} / ${r.whole95.toFixed(1).padEnd(6)} ${r.call.toFixed(1).padStart(6)}  ${(Number.isFinite(r.period) ? r.period.toFixed(1) : '–').padStart(6)}  ${(Number.isFinite(r.fenced) ? `${Math.round(100 * r.fenced)} %` : '–').padStart(6)}  ${(r.back ?? '').padEnd(6)}  ${verdict(engine, load, r)}`);
  }
}

// ── the run ───────────────────────────────────────────────────────────────

const server = await startServer();
const load = loadOf(server.url);
try {
  for (const engineName of ENGINES) {
    for (const mode of MODES) {
      const e = engineName === 'window' ? await windowEngine() : await chromiumEngine(server.url);
      try {
        await startSound(e, mode);
        const views = ONLY.length ? ONLY : await e.run(() =>
          [...document.querySelectorAll('#visualizationMode option')].map((o) => o.value));
        const quietTier = {};
        for (const loadName of LOADS) {
          const rows = [];
          for (const view of views) {
            if (loadName === 'load') await load.start();
            await keepPlaying(e, mode);
            await e.run(showView, view);
            await sleep(SETTLE);
            const r = row(view, await e.run(observe, MEASURE));
            if (SHOTS) await e.shot(join(SHOTS, `${engineName}-${mode}-${loadName}-${view}.png`));
            if (loadName === 'quiet') quietTier[view] = r.tier;
            if (loadName === 'load') {
              await load.stop();
              const goal = quietTier[view] ?? 2;
              const t0 = Date.now();
              let back = 'no';
              while (Date.now() - t0 <= BACK_WITHIN) {
                if ((await e.run(tierNow)) >= goal) { back = `${((Date.now() - t0) / 1000).toFixed(1)} s`; break; }
                await sleep(250);
              }
              r.back = back;
            }
            rows.push(r);
          }
          print(engineName, mode, loadName, rows);
        }
      } finally {
        await load.stop();
        await e.close();
      }
    }
  }
} finally {
  await load.stop();
  server.stop();
}
