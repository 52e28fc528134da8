// 16-bit PCM WAV files of sines, for Chromium's fake capture device and
// the file source alike, and the long one also as FLAC or AIFF.
import { execFileSync } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

/** `sines` are [Hz, amplitude] pairs, sounding from `onset` seconds to the end. */
export function sineWav({ rate = 48000, seconds = 2, sines = [[440, 0.5]], onset = 0 } = {}) {
  const n = Math.round(rate * seconds);
  const b = Buffer.alloc(44 + 2 * n);
  b.write('RIFF', 0, 'latin1');
  b.writeUInt32LE(36 + 2 * n, 4);
  b.write('WAVEfmt ', 8, 'latin1');
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20);
  b.writeUInt16LE(1, 22);
  b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate * 2, 28);
  b.writeUInt16LE(2, 32);
  b.writeUInt16LE(16, 34);
  b.write('data', 36, 'latin1');
  b.writeUInt32LE(2 * n, 40);
  for (let i = 0; i < n; i++) {
    const t = i / rate;
    let v = 0;
    if (t >= onset) for (const [f, a] of sines) v += a * Math.sin(2 * Math.PI * f * t);
    b.writeInt16LE(Math.max(-32768, Math.min(32767, Math.round(v * 32767))), 44 + 2 * i);
  }
  return b;
}

/** Writes a WAV into a fresh temporary folder and returns its path. */
export async function wavFile(options) {
  const dir = await mkdtemp(join(tmpdir(), 'ondaleum-wav-'));
  const path = join(dir, 'input.wav');
  await writeFile(path, sineWav(options));
  return path;
}

/**
 * `seconds` (ten minutes by default) of 48 kHz 16-bit stereo: a fifth whose
 * level steps every 20 s, so the scan finds sections. One period of each
 * level is computed and copied, so 115 MB take a fraction of a second.
 */
export function tenMinuteWav(seconds = 600) {
  const rate = 48000, n = rate * seconds, period = 480;  // 100 Hz: 200 Hz and 300 Hz repeat in it
  const b = Buffer.alloc(44 + 4 * n);
  b.write('RIFF', 0, 'latin1'); b.writeUInt32LE(36 + 4 * n, 4); b.write('WAVEfmt ', 8, 'latin1');
  b.writeUInt32LE(16, 16); b.writeUInt16LE(1, 20); b.writeUInt16LE(2, 22); b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate * 4, 28); b.writeUInt16LE(4, 32); b.writeUInt16LE(16, 34);
  b.write('data', 36, 'latin1'); b.writeUInt32LE(4 * n, 40);
  const samples = new Int16Array(b.buffer, b.byteOffset + 44, 2 * n);
  for (let step = 0; step * 20 * rate < n; step++) {
    const level = [0.3, 0.1, 0.2][step % 3];
    const one = new Int16Array(2 * period);
    for (let i = 0; i < period; i++) {
      const t = i / rate;
      one[2 * i] = Math.round(32767 * level * Math.sin(2 * Math.PI * 200 * t));
      one[2 * i + 1] = Math.round(32767 * level * Math.sin(2 * Math.PI * 300 * t));
    }
    const end = Math.min(n, (step + 1) * 20 * rate);
    for (let at = step * 20 * rate; at < end; at += period) samples.set(one.subarray(0, 2 * Math.min(period, end - at)), 2 * at);
  }
  return b;
}

/** The same recording in another format (FLAC, AIFF: as `path` ends), written by sox as `path`. */
export async function tenMinuteAs(path, seconds = 600) {
  const wav = `${path}.wav`;
  await writeFile(wav, tenMinuteWav(seconds));
  execFileSync('sox', ['-q', wav, path]);
  await rm(wav);
  return path;
}
