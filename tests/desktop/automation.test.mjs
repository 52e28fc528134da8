// Only `ondaleum --automation` lets a WebDriver session drive the window; a
// normal start, even one WebKitWebDriver makes, opens the window as always
// and no way in.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { listeningOn, openSession, startDesktop, until, windowPid } from './webdriver.mjs';

test('a normal start refuses a WebDriver session and listens on no port', async () => {
  const desktop = await startDesktop({ sound: false });
  try {
    const session = openSession(desktop, { args: [], timeout: 6000 });
    session.catch(() => {});
    const pid = await until(async () => windowPid(desktop), 'the window', 6000);
    assert.deepEqual(listeningOn(pid), []);
    await assert.rejects(session, (e) => e.code === 'timeout');
  } finally {
    desktop.stop();
  }
});
