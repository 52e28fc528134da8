// Decoding a long PCM or float WAV a piece at a time. The engine decodes on
// a thread of its own but hands the result to the page in one task that
// creates the whole buffer: for ten minutes of 48 kHz stereo that is 230 MB
// allocated and copied on the page thread, well over 100 ms in which the
// page neither draws nor answers. Pieces of about twenty seconds, each behind
// a copy of the file's own "fmt " chunk, go through the same decoder at the
// file's own rate, so every sample is converted as the whole file's would
// be, and are copied into one buffer a few milliseconds at a time. An
// uncompressed AIFF goes the same way, its samples put in a WAV's byte order.

import type { WaveSamples } from '../binding/core';
import { copyInto } from '../scan/tasks';

/** Frames per piece: 8 MB of decoded stereo, a few milliseconds to hand over and copy. */
export const PIECE_FRAMES = 1 << 20;

/** Decoded samples (bytes) above which a WAV is decoded in pieces: about 45 s of 48 kHz stereo. */
export const PIECES_ABOVE_BYTES = 16 * 2 ** 20;

/**
 * Whether a file with these samples is decoded in pieces: a long WAV, and
 * an AIFF of any length (its pieces are WAVs, which every engine decodes;
 * Chromium's decoder does not read AIFF).
 */
export function inPieces(s: WaveSamples | undefined): s is WaveSamples {
  return !!s && s.frameBytes > 0 && (s.format !== undefined || (s.bytes / s.frameBytes) * s.channels * 4 > PIECES_ABOVE_BYTES);
}

/** A WAV "fmt " chunk for an AIFF's samples. */
function fmtChunk(s: WaveSamples, rate: number): Uint8Array<ArrayBuffer> {
  const b = new Uint8Array(24);
  const v = new DataView(b.buffer);
  b.set([0x66, 0x6d, 0x74, 0x20]);  // "fmt "
  v.setUint32(4, 16, true);
  v.setUint16(8, s.format ?? 1, true);
  v.setUint16(10, s.channels, true);
  v.setUint32(12, rate, true);
  v.setUint32(16, rate * s.frameBytes, true);
  v.setUint16(20, s.frameBytes, true);
  v.setUint16(22, s.bits ?? 8 * s.frameBytes / s.channels, true);
  return b;
}

/** An AIFF's sample bytes in a WAV's order, in place: least significant byte first, 8-bit samples unsigned. */
export function toWaveOrder(b: Uint8Array, width: number, bigEndian: boolean): void {
  if (width === 1) {
    for (let i = 0; i < b.length; i++) b[i] ^= 0x80;
  } else if (bigEndian && width === 2) {
    for (let i = 0; i + 1 < b.length; i += 2) {
      const t = b[i];
      b[i] = b[i + 1];
      b[i + 1] = t;
    }
  } else if (bigEndian) {
    for (let i = 0; i + width <= b.length; i += width) {
      for (let lo = i, hi = i + width - 1; lo < hi; lo++, hi--) {
        const t = b[lo];
        b[lo] = b[hi];
        b[hi] = t;
      }
    }
  }
}

/** An AIFF's piece is reordered on the page: at most this many bytes at a time. */
const REORDER_BYTES = 4 << 20;

/** A WAV file's bytes: `fmt` (the file's own "fmt " chunk) and a data chunk header for `bytes` of samples. */
export function pieceHead(fmt: Uint8Array, bytes: number): Uint8Array<ArrayBuffer> {
  const pad = fmt.byteLength & 1;
  const head = new Uint8Array(12 + fmt.byteLength + pad + 8);
  const v = new DataView(head.buffer);
  const tag = (at: number, id: string) => { for (let i = 0; i < 4; i++) head[at + i] = id.charCodeAt(i); };
  tag(0, 'RIFF');
  v.setUint32(4, head.byteLength - 8 + bytes, true);
  tag(8, 'WAVE');
  head.set(fmt, 12);
  const data = 12 + fmt.byteLength + pad;
  tag(data, 'data');
  v.setUint32(data + 4, bytes, true);
  return head;
}

/** A run of a file's frames as a file of its own: `bytes` must decode to exactly `frames` frames, placed at `at`. */
export interface Piece {
  bytes: Blob;
  at: number;
  frames: number;
}

/**
 * Decodes the pieces `next` gives (from the piece before, null for the
 * first, until it gives null) at `rate` into one buffer of `frames` frames
 * of `channels`; null when `stale()` says a newer load took over. Throws when
 * the engine cannot decode a piece, a piece comes back another length, or
 * the pieces do not tile the buffer exactly.
 */
export async function decodePieces(frames: number, channels: number, rate: number,
  next: (prev: Piece | null) => Promise<Piece | null>, stale: () => boolean,
  later: (cb: () => void) => void): Promise<AudioBuffer | null> {
  const decoder = new OfflineAudioContext(1, 1, rate);
  const decode = async (prev: Piece | null): Promise<[Piece, AudioBuffer] | null> => {
    const p = await next(prev);
    if (!p) return null;
    const buf = await decoder.decodeAudioData(await p.bytes.arrayBuffer());
    if (buf.length !== p.frames || buf.numberOfChannels !== channels || buf.sampleRate !== rate) {
      throw new Error(`a piece of ${p.frames} frames decoded to ${buf.length} frames of ${buf.numberOfChannels} channels at ${buf.sampleRate} Hz`);
    }
    return [p, buf];
  };
  const out = new AudioBuffer({ length: frames, numberOfChannels: channels, sampleRate: rate });
  let filled = 0;
  // The next piece is found and decoded while this one is copied.
  let pending = decode(null);
  for (let got = await pending; got; got = await pending) {
    const [p, buf] = got;
    if (p.at !== filled || p.at + p.frames > frames) throw new Error(`a piece at frame ${p.at} where ${filled} was due`);
    pending = decode(p);
    if (stale()) {
      pending.catch(() => {});
      return null;
    }
    await copyInto(out, buf, p.at, later);
    filled += p.frames;
  }
  if (filled !== frames) throw new Error(`the pieces held ${filled} of ${frames} frames`);
  return out;
}

/**
 * The samples of a PCM or float WAV, or an uncompressed AIFF, decoded at
 * `rate` (the file's own) into one buffer; null when `stale()` says a newer
 * load took over.
 */
export async function decodeInPieces(file: Blob, s: WaveSamples, rate: number, stale: () => boolean,
  later: (cb: () => void) => void, pieceFrames = PIECE_FRAMES): Promise<AudioBuffer | null> {
  const aiff = s.format !== undefined;
  const fmt = aiff ? fmtChunk(s, rate) : new Uint8Array(await file.slice(s.fmtAt, s.fmtAt + s.fmtBytes).arrayBuffer());
  const reorder = aiff && (s.bigEndian || s.frameBytes === s.channels);
  if (reorder) pieceFrames = Math.max(1, Math.min(pieceFrames, Math.floor(REORDER_BYTES / s.frameBytes)));
  const frames = Math.floor(s.bytes / s.frameBytes);
  const next = async (prev: Piece | null): Promise<Piece | null> => {
    const at = prev ? prev.at + prev.frames : 0;
    if (at >= frames) return null;
    const n = Math.min(pieceFrames, frames - at);
    const from = s.at + at * s.frameBytes, bytes = n * s.frameBytes;
    let samples: Blob | Uint8Array<ArrayBuffer> = file.slice(from, from + bytes);
    if (reorder) {
      samples = new Uint8Array(await samples.arrayBuffer());
      toWaveOrder(samples, s.frameBytes / s.channels, s.bigEndian === true);
    }
    return { bytes: new Blob([pieceHead(fmt, bytes), samples]), at, frames: n };
  };
  return decodePieces(frames, s.channels, rate, next, stale, later);
}
