// Inside Chromium for long_file.test.mjs: a WAV decoded whole by the engine
// at its own rate and decoded in pieces, compared sample by sample.
import { decodeInPieces } from '../../app/decode-pieces';
import type { WaveSamples } from '../../binding/core';

export interface Compared {
  length: number;
  channels: number;
  rate: number;
  /** Frames of the pieces' buffer, and the first sample that differs (-1: none). */
  piecesLength: number;
  firstDifference: number;
}

async function compare(bytes: Uint8Array<ArrayBuffer>, s: WaveSamples, rate: number, pieceFrames: number): Promise<Compared> {
  const whole = await new OfflineAudioContext(1, 1, rate).decodeAudioData(bytes.slice().buffer);
  const pieces = await decodeInPieces(new Blob([bytes]), s, rate, () => false, (cb) => setTimeout(cb, 0), pieceFrames);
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

(window as unknown as { comparePieces: typeof compare }).comparePieces = compare;
