// Inside Chromium for long_file.test.mjs: a file decoded whole by the engine
// at its own rate and decoded in pieces, compared sample by sample (an
// AIFF, which the engine does not decode whole, against its WAV twin).
import { decodeInPieces } from '../../app/decode-pieces';
import { decodeFlacInPieces } from '../../app/flac-pieces';
import { decodeOggInPieces, oggPlan } from '../../app/ogg-pieces';
import { bindCore, loadCore, type Core, type WaveSamples } from '../../binding/core';

export interface Compared {
  length: number;
  channels: number;
  rate: number;
  /** Frames of the pieces' buffer, and the first sample that differs (-1: none). */
  piecesLength: number;
  firstDifference: number;
}

/** `bytes` in pieces against `wholeBytes` (the same bytes, or the same samples as a WAV) decoded whole. */
async function compareWith(bytes: Uint8Array<ArrayBuffer>, rate: number,
  inPieces: (file: Blob) => Promise<AudioBuffer | null>, wholeBytes = bytes): Promise<Compared> {
  const whole = await new OfflineAudioContext(1, 1, rate).decodeAudioData(wholeBytes.slice().buffer);
  const pieces = await inPieces(new Blob([bytes]));
  if (!pieces) throw new Error('the pieces were dropped');
  let firstDifference = pieces.length === whole.length && pieces.numberOfChannels === whole.numberOfChannels ? -1 : 0;
  for (let c = 0; c < whole.numberOfChannels && firstDifference < 0; c++) {
    const a = whole.getChannelData(c), b = pieces.getChannelData(c);
    for (let i = 0; i < a.length; i++) {
      if (!Object.is(a[i], b[i])) {
        firstDifference = c * a.length + i;
        break;
      }
    }
  }
  return { length: whole.length, channels: whole.numberOfChannels, rate: whole.sampleRate, piecesLength: pieces.length, firstDifference };
}

const later = (cb: () => void) => setTimeout(cb, 0);

function compare(bytes: Uint8Array<ArrayBuffer>, s: WaveSamples, rate: number, pieceFrames: number): Promise<Compared> {
  return compareWith(bytes, rate, (file) => decodeInPieces(file, s, rate, () => false, later, pieceFrames));
}

let core: Core | null = null;

/** A FLAC file the same way, its STREAMINFO read by the core, with about `pieceFrames` per piece; `searches`: windows the core looked for a frame in. */
async function compareFlac(wasm: string, bytes: Uint8Array<ArrayBuffer>, pieceFrames: number): Promise<Compared & { searches: number }> {
  core ??= bindCore(await loadCore(Uint8Array.from(atob(wasm), (c) => c.charCodeAt(0))));
  const c = core;
  const head = c.fileHeader(bytes.subarray(0, 65536), bytes.byteLength);
  if (!head.flac) throw new Error('no STREAMINFO');
  const f = head.flac;
  let searches = 0;
  const counting = { flacWalk: c.flacWalk, flacFrame: (...a: Parameters<Core['flacFrame']>) => { searches++; return c.flacFrame(...a); } };
  const r = await compareWith(bytes, f.rate, (file) => decodeFlacInPieces(counting, file, f, f.rate, () => false, later, pieceFrames));
  return { ...r, searches };
}

/** An AIFF in pieces, where the core's header reader says its samples lie, against the same samples as a WAV. */
async function compareAiff(wasm: string, aiff: Uint8Array<ArrayBuffer>, wav: Uint8Array<ArrayBuffer>, pieceFrames: number): Promise<Compared> {
  core ??= bindCore(await loadCore(Uint8Array.from(atob(wasm), (c) => c.charCodeAt(0))));
  const head = core.fileHeader(aiff.subarray(0, 65536), aiff.byteLength);
  const s = head.samples;
  if (!s) throw new Error('no samples found');
  return compareWith(aiff, head.rate, (file) => decodeInPieces(file, s, head.rate, () => false, later, pieceFrames), wav);
}

/** An Ogg Vorbis file the same way, about `pieceFrames` per piece; null when it is not one to cut (it would be decoded whole). */
async function compareOgg(wasm: string, bytes: Uint8Array<ArrayBuffer>, pieceFrames: number): Promise<Compared & { pieces: number } | null> {
  core ??= bindCore(await loadCore(Uint8Array.from(atob(wasm), (c) => c.charCodeAt(0))));
  const c = core;
  const plan = await oggPlan(c, new Blob([bytes]), bytes.subarray(0, 65536), 0);
  if (!plan) return null;
  const rate = plan.stream.rate;
  // Pieces counted as the engine is handed them.
  let pieces = 0;
  const decode = OfflineAudioContext.prototype.decodeAudioData;
  const counting = function (this: OfflineAudioContext, ...a: Parameters<typeof decode>) {
    pieces++;
    return decode.apply(this, a);
  };
  const r = await compareWith(bytes, rate, async (file) => {
    OfflineAudioContext.prototype.decodeAudioData = counting as typeof decode;
    try {
      return await decodeOggInPieces(c, file, plan, rate, () => false, later, pieceFrames);
    } finally {
      OfflineAudioContext.prototype.decodeAudioData = decode;
    }
  });
  return { ...r, pieces };
}

Object.assign(window, { comparePieces: compare, compareFlacPieces: compareFlac, compareAiffPieces: compareAiff, compareOggPieces: compareOgg });
