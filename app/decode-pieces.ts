// Decoding a long PCM or float WAV a piece at a time. The engine decodes on
// a thread of its own but hands the result to the page in one task that
// creates the whole buffer: for ten minutes of 48 kHz stereo that is 230 MB
// allocated and copied on the page thread, well over 100 ms in which the
// page neither draws nor answers. Pieces of about twenty seconds, each behind
// a copy of the file's own "fmt " chunk, go through the same decoder at the
// file's own rate, so every sample is converted as the whole file's would
// be, and are copied into one buffer a few milliseconds at a time.

import type { WaveSamples } from '../binding/core';
import { copyInto } from '../scan/tasks';

/** Frames per piece: 8 MB of decoded stereo, a few milliseconds to hand over and copy. */
export const PIECE_FRAMES = 1 << 20;

/** Decoded samples (bytes) above which a WAV is decoded in pieces: about 45 s of 48 kHz stereo. */
export const PIECES_ABOVE_BYTES = 16 * 2 ** 20;

/** Whether a WAV with these samples is decoded in pieces. */
export function inPieces(s: WaveSamples | undefined): s is WaveSamples {
  return !!s && s.frameBytes > 0 && (s.bytes / s.frameBytes) * s.channels * 4 > PIECES_ABOVE_BYTES;
}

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

/**
 * The samples of `file` decoded at `rate` (the file's own) into one buffer;
 * null when `stale()` says a newer load took over. Throws when the engine
 * cannot decode a piece or a piece comes back another length.
 */
export async function decodeInPieces(file: Blob, s: WaveSamples, rate: number, stale: () => boolean,
  later: (cb: () => void) => void, pieceFrames = PIECE_FRAMES): Promise<AudioBuffer | null> {
  const fmt = new Uint8Array(await file.slice(s.fmtAt, s.fmtAt + s.fmtBytes).arrayBuffer());
  const decoder = new OfflineAudioContext(1, 1, rate);
  const frames = Math.floor(s.bytes / s.frameBytes);
  const step = pieceFrames * s.frameBytes;
  const decode = async (from: number): Promise<AudioBuffer> => {
    const bytes = Math.min(step, frames * s.frameBytes - from);
    const piece = new Blob([pieceHead(fmt, bytes), file.slice(s.at + from, s.at + from + bytes)]);
    const buf = await decoder.decodeAudioData(await piece.arrayBuffer());
    if (buf.length !== bytes / s.frameBytes || buf.numberOfChannels !== s.channels) {
      throw new Error(`a piece of ${bytes / s.frameBytes} frames decoded to ${buf.length} frames of ${buf.numberOfChannels} channels`);
    }
    return buf;
  };
  const out = new AudioBuffer({ length: frames, numberOfChannels: s.channels, sampleRate: rate });
  // The next piece decodes while this one is copied.
  let next: Promise<AudioBuffer> | null = decode(0);
  for (let from = 0; next; from += step) {
    const piece: AudioBuffer = await next;
    next = from + step < frames * s.frameBytes ? decode(from + step) : null;
    if (stale()) {
      next?.catch(() => {});
      return null;
    }
    await copyInto(out, piece, from / s.frameBytes, later);
  }
  return out;
}
