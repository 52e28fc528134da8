// The program's own command line, before any window: what is an option and
// what is a file to open. Without a display a window cannot open, so a
// command line that names files ends with the window module's "no display".
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';

const exe = process.env.ONDALEUM_EXE;
if (!exe) throw new Error('set ONDALEUM_EXE to the program');

function run(args) {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  return spawnSync(exe, args, { env, encoding: 'utf8', timeout: 20000 });
}

test('files, options and the -- that ends them', () => {
  const cases = [
    // [arguments, exit status, what it said]
    [['--bogus'], 2, /^Usage: ondaleum \[--\] \[FILE\.\.\.\]/],
    [['take.wav', '-x'], 2, /^Usage:/],
    [['--automation', '--serve'], 2, /^Usage:/],
    [['take.wav'], 101, /^Could not start Ondaleum: no display/],
    [['a.wav', 'b.wav', 'c.wav'], 101, /^Could not start Ondaleum: no display/],
    [['--', '-x.wav', '--serve'], 101, /^Could not start Ondaleum: no display/],
    [['--automation', 'take.wav'], 101, /^Could not start Ondaleum: no display/],
    [['--version'], 0, /^Ondaleum \d+\.\d+\.\d+\n$/],
    [['--help'], 0, /^Usage: ondaleum \[--\] \[FILE\.\.\.\]/],
  ];
  for (const [args, status, said] of cases) {
    const r = run(args);
    assert.equal(r.status, status, args.join(' '));
    assert.match(status === 101 ? r.stderr : r.stdout, said, args.join(' '));
  }
});
