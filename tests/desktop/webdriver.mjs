// The real window driven through WebDriver: a private X display (Xvfb), a
// private sound server whose only output is a null sink, WebKitWebDriver on a
// free loop-back port, and one session on the built program. The protocol is
// plain HTTP from Node's fetch; nothing is downloaded.
//
//   const lab = await openWindow();            // or openWindow({ sound: false })
//   const rec = lab.record();                  // the null sink, from now on
//   await lab.click('#play');
//   const peak = await rec.hear();             // its loudest sample, once one is loud
//   assert.equal(await lab.text('#kvInt'), 'Perfect 5th · C4–G4');
//   await lab.setFiles('#file', ['/tmp/x.wav']);
//   await lab.script(() => window.ondaleum.transport);
//   await lab.screenshot('/tmp/shot.png');
//   await lab.close();
import { spawn, spawnSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
export const exe = process.env.ONDALEUM_EXE;

/** A loop-back port nobody listens on right now. */
async function freePort() {
  const server = createServer();
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const { port } = server.address();
  await new Promise((r) => server.close(r));
  return port;
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Polls `probe` until it returns something truthy; throws `what` after `ms`. */
export async function until(probe, what, ms = 10000, every = 100) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await probe().catch(() => undefined);
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(every);
  }
}

// Xvfb picks its own free display number and writes it to a pipe.
async function startXvfb(children) {
  const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  children.push(x);
  let text = '';
  for await (const chunk of x.stdio[3]) {
    text += chunk;
    if (text.includes('\n')) break;
  }
  const n = parseInt(text, 10);
  if (!Number.isFinite(n)) throw new Error('Xvfb did not start');
  return `:${n}`;
}

/**
 * The environment of a window: a display, a home and runtime folder of the
 * test's own, and (with `sound`) a PulseAudio server with a null sink named
 * "null". Returns { env, dir, stop }.
 */
export async function startDesktop({ sound = true, bus = false } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'ondaleum-desktop-'));
  chmodSync(dir, 0o700);
  const children = [];
  process.once('exit', () => children.forEach((c) => c.kill()));
  const display = await startXvfb(children);
  const env = {
    ...process.env, DISPLAY: display, HOME: dir, XDG_RUNTIME_DIR: dir,
    XDG_CONFIG_HOME: join(dir, 'config'), XDG_DATA_HOME: join(dir, 'data'),
    // No GPU here: WebKit draws in software.
    WEBKIT_DISABLE_COMPOSITING_MODE: '1', WEBKIT_DISABLE_DMABUF_RENDERER: '1', LIBGL_ALWAYS_SOFTWARE: '1',
  };
  delete env.WAYLAND_DISPLAY;
  // The user's default application for web and mail links is a script that
  // writes down what it was handed.
  mkdirSync(join(dir, 'config'), { recursive: true });
  mkdirSync(join(dir, 'data', 'applications'), { recursive: true });
  const opener = join(dir, 'opener.sh');
  writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${join(dir, 'opened')}'\n`, { mode: 0o755 });
  writeFileSync(join(dir, 'data', 'applications', 'recorder.desktop'),
    `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${opener} %u\n` +
    'MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n');
  writeFileSync(join(dir, 'config', 'mimeapps.list'), '[Default Applications]\n' +
    ['http', 'https', 'mailto'].map((s) => `x-scheme-handler/${s}=recorder.desktop\n`).join(''));
  // With `bus`, a session bus of the desktop's own, which the program the
  // driver starts and any later `ondaleum` share (else each session has one).
  let busPid = 0;
  if (bus) {
    const r = spawnSync('dbus-daemon', ['--session', '--fork', '--print-address=1', '--print-pid=1'],
      { env, encoding: 'utf8' });
    const [address, pid] = r.stdout.split('\n');
    if (r.status !== 0 || !address) throw new Error('could not start a session bus');
    env.DBUS_SESSION_BUS_ADDRESS = address;
    busPid = parseInt(pid, 10) || 0;
  }
  if (sound) {
    const r = spawnSync('pulseaudio', ['-n', '--daemonize=yes', '--exit-idle-time=-1',
      '--load=module-null-sink sink_name=null', '--load=module-native-protocol-unix'], { env, stdio: 'ignore' });
    if (r.status !== 0) throw new Error('could not start PulseAudio');
  }
  return {
    env, dir, display, bus,
    /** The URLs handed to the default application so far. */
    opened: () => (existsSync(join(dir, 'opened')) ? readFileSync(join(dir, 'opened'), 'utf8').split('\n').filter(Boolean) : []),
    stop() {
      if (sound) spawnSync('pulseaudio', ['--kill'], { env, stdio: 'ignore' });
      if (busPid) try { process.kill(busPid); } catch { /* already gone */ }
      for (const c of children) c.kill();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

/**
 * Starts recording the null sink's monitor: `peak()` is the loudest 16-bit
 * sample heard so far, `stop()` ends the recording and resolves to it. Start
 * it before the sound; the sound server may take a second to deliver it.
 */
export function record(env) {
  const rec = spawn('parec', ['-d', 'null.monitor', '--format=s16le', '--rate=44100', '--channels=1'],
    { env, stdio: ['ignore', 'pipe', 'ignore'] });
  let peak = 0;
  let odd = null;
  rec.stdout.on('data', (b) => {
    if (odd) { b = Buffer.concat([odd, b]); odd = null; }
    if (b.length % 2) { odd = b.subarray(b.length - 1); b = b.subarray(0, b.length - 1); }
    for (let i = 0; i < b.length; i += 2) peak = Math.max(peak, Math.abs(b.readInt16LE(i)));
  });
  const closed = new Promise((resolve) => rec.on('close', resolve));
  return {
    peak: () => peak,
    /** Waits up to `ms` for a peak above `level` and returns the peak. */
    async hear(level = 1000, ms = 5000) {
      await until(async () => peak > level, 'sound on the sink', ms).catch(() => {});
      return this.stop();
    },
    async stop() {
      rec.kill();
      await closed;
      return peak;
    },
  };
}

/** A WebDriver error, with the protocol's error code. */
class WebDriverError extends Error {
  constructor(command, value) {
    super(`${command}: ${value?.error}: ${value?.message}`);
    this.code = value?.error;
  }
}

/**
 * Starts WebKitWebDriver in `desktop`'s environment and opens a session on
 * the program with `args`. The session's window is the program's one window.
 * Fails with code 'timeout' when no session has started within `timeout` ms.
 */
export async function openSession(desktop, { args = ['--automation'], binary = exe, timeout = 30000 } = {}) {
  if (!binary) throw new Error('ONDALEUM_EXE is not set');
  const port = await freePort();
  // The session bus is the driver's (unless the desktop has one), so the
  // program it starts inherits it.
  const command = desktop.env.DBUS_SESSION_BUS_ADDRESS && desktop.bus
    ? ['WebKitWebDriver', `--port=${port}`] : ['dbus-run-session', '--', 'WebKitWebDriver', `--port=${port}`];
  const driver = spawn(command[0], command.slice(1),
    { env: desktop.env, detached: true, stdio: ['ignore', 'ignore', 'pipe'] });
  let driverLog = '';
  driver.stderr.on('data', (b) => { driverLog += b; });
  // The driver, its bus and the program it starts are one process group.
  const kill = () => { try { process.kill(-driver.pid, 'SIGTERM'); } catch { /* already gone */ } };
  process.once('exit', kill);
  const base = `http://127.0.0.1:${port}`;

  async function call(method, path, body) {
    const res = await fetch(base + path, {
      method, headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await res.json().catch(() => ({}));
    if (!res.ok) throw new WebDriverError(`${method} ${path}`, json.value);
    return json.value;
  }
  try {
    await until(() => fetch(`${base}/status`).then((r) => r.ok), 'WebKitWebDriver', 10000, 50);
  } catch (e) {
    kill();
    throw new Error(`${e.message}\n${driverLog}`);
  }
  // The driver waits without end for a program that never lets it in.
  let created;
  try {
    const res = await fetch(`${base}/session`, {
      method: 'POST', headers: { 'content-type': 'application/json' }, signal: AbortSignal.timeout(timeout),
      body: JSON.stringify({ capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } } }),
    });
    const json = await res.json().catch(() => ({}));
    if (!res.ok) throw new WebDriverError('POST /session', json.value);
    created = json.value;
  } catch (e) {
    kill();
    if (e.name === 'TimeoutError') throw new WebDriverError('POST /session', { error: 'timeout', message: `no session in ${timeout} ms` });
    throw e;
  }
  const s = `/session/${created.sessionId}`;
  const el = async (target) => (typeof target === 'string' ? find(target) : target);
  async function find(css) {
    return call('POST', `${s}/element`, { using: 'css selector', value: css });
  }
  const id = (e) => e[ELEMENT];

  const session = {
    capabilities: created.capabilities,
    call: (method, path, body) => call(method, s + path, body),
    find,
    findAll: (css) => call('POST', `${s}/elements`, { using: 'css selector', value: css }),
    /**
     * "Element Click": scrolls the element into view and clicks its middle
     * as a person would. The page scrolls smoothly, and WebKit checks that
     * the element is in view before the scroll has ended: an element out of
     * view is first scrolled to at once.
     */
    async click(target) {
      const e = await el(target);
      try {
        return await call('POST', `${s}/element/${id(e)}/click`, {});
      } catch (err) {
        if (err.code !== 'element not interactable') throw err;
        await session.script((x) => x.scrollIntoView({ block: 'center', behavior: 'instant' }), e);
        return call('POST', `${s}/element/${id(e)}/click`, {});
      }
    },
    text: async (target) => call('GET', `${s}/element/${id(await el(target))}/text`),
    attribute: async (target, name) => call('GET', `${s}/element/${id(await el(target))}/attribute/${name}`),
    /** A PNG of just this element, as the window shows it. */
    shot: async (target) =>
      Buffer.from(await call('GET', `${s}/element/${id(await el(target))}/screenshot`), 'base64'),
    rect: async (target) => call('GET', `${s}/element/${id(await el(target))}/rect`),
    /** Sets the files of an `<input type=file>` (absolute paths). */
    setFiles: async (target, paths) =>
      call('POST', `${s}/element/${id(await el(target))}/value`, { text: paths.join('\n') }),
    /**
     * Runs `fn(...args)` in the page and returns its result (a promise is
     * awaited). Elements found by `find` may be passed as arguments.
     */
    script: (fn, ...args) => call('POST', `${s}/execute/sync`, { script: `return (${fn}).apply(null, arguments)`, args }),
    /** Polls `fn(...args)` in the page until it returns something truthy. */
    waitFor: (fn, what, ms = 10000, ...args) => until(() => session.script(fn, ...args), what, ms),
    url: () => call('GET', `${s}/url`),
    title: () => call('GET', `${s}/title`),
    /** Writes a PNG of the window's page to `path` and returns its bytes. */
    async screenshot(path) {
      const png = Buffer.from(await call('GET', `${s}/screenshot`), 'base64');
      if (path) writeFileSync(path, png);
      return png;
    },
    log: () => driverLog,
    async close() {
      await call('DELETE', s).catch(() => {});
      kill();
    },
  };
  return session;
}

/**
 * The usual start: a desktop (with sound unless told otherwise) and a session
 * on the program with --automation. `lab.desktop` is the environment,
 * `lab.record()` records the null sink, `lab.opened()` lists the links handed
 * to the default application, `lab.close()` ends everything.
 */
export async function openWindow({ sound = true, bus = false, args = ['--automation'] } = {}) {
  const desktop = await startDesktop({ sound, bus });
  let session;
  try {
    session = await openSession(desktop, { args });
  } catch (e) {
    desktop.stop();
    throw e;
  }
  const closeSession = session.close;
  return Object.assign(session, {
    desktop,
    record: () => record(desktop.env),
    opened: () => desktop.opened(),
    async close() {
      await closeSession();
      desktop.stop();
    },
  });
}

/** The process id of the program's window titled Ondaleum, once it shows. */
export function windowPid(desktop) {
  const r = spawnSync('xdotool', ['search', '--onlyvisible', '--name', '^Ondaleum$', 'getwindowpid'],
    { env: desktop.env, encoding: 'utf8' });
  return parseInt(r.stdout, 10) || 0;
}

/** The local addresses ("127.0.0.1:4444") of the TCP sockets `pid` listens on. */
export function listeningOn(pid) {
  const r = spawnSync('ss', ['-Hltnp'], { encoding: 'utf8' });
  return r.stdout.split('\n').filter((l) => l.includes(`pid=${pid},`)).map((l) => l.trim().split(/\s+/)[3]);
}

/** How many distinct colours a PNG holds (ImageMagick): a blank picture has one. */
export function colours(png) {
  const r = spawnSync('convert', ['png:-', '-format', '%k', 'info:'], { input: png });
  return parseInt(r.stdout?.toString() ?? '', 10) || 0;
}
