// Decoding a long FLAC a run of whole frames at a time. FLAC frames decode
// on their own, so each piece is the file's own STREAMINFO (announcing the
// piece's length) and whole frames cut from the file where the core found
// and confirmed a frame header; the engine decodes it as it would the whole
// file, and the pieces are copied into one buffer a few milliseconds at a
// time (as a long WAV's are, for the same reason).

import type { Core, FlacFrame, FlacStream } from '../binding/core';
import { decodePieces, PIECE_FRAMES, PIECES_ABOVE_BYTES, type Piece } from './decode-pieces';

type FrameFinder = Pick<Core, 'flacFrame' | 'flacWalk'>;

/** Whether a FLAC with this STREAMINFO is decoded in pieces: its length known and its samples over the limit. */
export function flacInPieces(f: FlacStream | undefined): f is FlacStream {
  return !!f && f.total > 0 && f.maxBlock > 0 && f.total * f.channels * 4 > PIECES_ABOVE_BYTES;
}

/** A FLAC file's head for a piece: "fLaC" and `info` (STREAMINFO's body) announcing `samples`, its checksum unknown. */
export function flacHead(info: Uint8Array, samples: number): Uint8Array<ArrayBuffer> {
  const head = new Uint8Array(8 + 34);
  head.set([0x66, 0x4c, 0x61, 0x43, 0x80, 0, 0, 34]);  // "fLaC", the last metadata block: STREAMINFO, 34 bytes
  head.set(info.subarray(0, 34), 8);
  // The total is 36 bits: the low 4 bits of byte 13, then bytes 14–17.
  head[8 + 13] = (head[8 + 13] & 0xf0) | Math.floor(samples / 2 ** 32) & 0x0f;
  new DataView(head.buffer).setUint32(8 + 14, samples >>> 0);
  head.fill(0, 8 + 18);  // MD5 of the whole file: not the piece's
  return head;
}

/** Bytes read around a guessed cut: enough for a frame and the header after it. */
function windowBytes(f: FlacStream): number {
  return Math.min(4 << 20, Math.max(64 << 10, 3 * f.maxFrameBytes || 256 << 10));
}

async function read(file: Blob, at: number, n: number): Promise<ArrayBuffer> {
  return file.slice(at, at + n).arrayBuffer();
}

/** Where the frames start: after the metadata, walked a window at a time when it runs past the first bytes. */
async function framesStart(core: FrameFinder, file: Blob, f: FlacStream): Promise<number> {
  let { framesAt, more } = f;
  for (let reads = 0; !framesAt && more > 0 && more < file.size && reads < 64; reads++) {
    ({ framesAt, more } = core.flacWalk(await read(file, more, 4096), more, more));
  }
  if (!framesAt) throw new Error('the FLAC metadata does not end where it can be read');
  return framesAt;
}

/**
 * A confirmed frame about `target` samples in, between `lo` (a frame) and
 * `hi` (a frame, or the end of the file with the stream's total): the byte
 * is guessed from the samples, then narrowed. Null when there is no frame to
 * cut at that keeps the piece after `lo` under twice the usual length.
 */
async function cutNear(core: FrameFinder, file: Blob, f: FlacStream, lo: FlacFrame, hi: FlacFrame,
  target: number, pieceFrames: number): Promise<FlacFrame | null> {
  const n = windowBytes(f);
  const from = lo;
  let best: FlacFrame | null = null;
  for (let tries = 0; tries < 16 && hi.at - lo.at > 1; tries++) {
    const share = (target - lo.sample) / Math.max(1, hi.sample - lo.sample);
    const guess = Math.min(hi.at - 1, Math.max(lo.at + 1, Math.floor(lo.at + (hi.at - lo.at) * share)));
    const got = core.flacFrame(await read(file, guess, n), guess, f);
    if (!got || got.at >= hi.at) {
      // Nothing confirmed between the guess and `hi`: look nearer `lo`.
      hi = { at: guess, sample: hi.sample, block: 0 };
      continue;
    }
    const ahead = got.sample - from.sample;
    if (ahead > 0 && ahead <= 2 * pieceFrames && (!best || Math.abs(got.sample - target) < Math.abs(best.sample - target))) best = got;
    if (Math.abs(got.sample - target) <= pieceFrames / 4) break;
    if (got.sample < target) lo = got;
    else hi = got;
  }
  return best;
}

/**
 * The samples of a FLAC file decoded at `rate` (its own) into one buffer;
 * null when `stale()` says a newer load took over. Throws when a cut cannot
 * be found or confirmed, or a piece decodes to another length.
 */
export async function decodeFlacInPieces(core: FrameFinder, file: Blob, f: FlacStream, rate: number,
  stale: () => boolean, later: (cb: () => void) => void, pieceFrames = PIECE_FRAMES): Promise<AudioBuffer | null> {
  const info = new Uint8Array(await read(file, f.infoAt, 34));
  const start = await framesStart(core, file, f);
  const first = core.flacFrame(await read(file, start, windowBytes(f)), start, f);
  if (!first || first.at !== start || first.sample !== 0) throw new Error('the first FLAC frame is not where the metadata ends');
  const end: FlacFrame = { at: file.size, sample: f.total, block: 0 };
  // Each piece runs from its frame to the next cut (or the end of the file).
  const cuts = new Map<number, FlacFrame>([[0, first]]);
  const next = async (prev: Piece | null): Promise<Piece | null> => {
    const at = prev ? prev.at + prev.frames : 0;
    if (at >= f.total) return null;
    const lo = cuts.get(at);
    if (!lo) throw new Error(`no FLAC frame at sample ${at}`);
    let hi = end;
    if (f.total - at > 1.5 * pieceFrames) {
      const cut = await cutNear(core, file, f, lo, end, at + pieceFrames, pieceFrames);
      if (!cut) throw new Error(`no FLAC frame found to cut at after sample ${at}`);
      hi = cut;
    }
    cuts.set(hi.sample, hi);
    return { bytes: new Blob([flacHead(info, hi.sample - at), file.slice(lo.at, hi.at)]), at, frames: hi.sample - at };
  };
  return decodePieces(f.total, f.channels, rate, next, stale, later);
}
