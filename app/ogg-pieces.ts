// Decoding a long Ogg Vorbis file a run of whole pages at a time, for the
// same reason a long WAV or FLAC is decoded in pieces: whole, its buffer
// reaches the page in one task of well over 100 ms. Each piece is the
// file's three header packets followed by pages cut where the core found and
// confirmed a page. A Vorbis packet needs the one before it, so a piece's
// first samples are not where the whole file's would start; but it ends
// exactly at its last page's granule position, so each piece is placed by
// its end. The next piece starts two pages before that end, and the samples
// both pieces decoded there must agree bit for bit, or the file is decoded
// whole: a decoder that cuts differently is caught, never spliced in.

import type { Core, OggPage, OggVorbis } from '../binding/core';
import { copyRangeInto } from '../scan/tasks';
import { PIECE_FRAMES, PIECES_ABOVE_BYTES } from './decode-pieces';

type PageFinder = Pick<Core, 'oggVorbis' | 'oggPage'>;

/** An Ogg page is at most this long; a window of two holds a page and the one after it. */
const MOST_PAGE_BYTES = 27 + 255 + 255 * 255;
/** Bytes read around a guessed cut: the cut page, the two before it and the one after, however long. */
const CUT_WINDOW = 4 * MOST_PAGE_BYTES;
/** Pages the next piece starts before the previous one's end. */
const OVERLAP_PAGES = 2;
/** Samples two pieces must both have decoded, at least, for their agreement to mean anything. */
const LEAST_OVERLAP = 256;

/** A plain Ogg Vorbis file's stream and where its audio ends: what cutting it needs. */
export interface OggPlan {
  stream: OggVorbis;
  /** Samples per channel: the last page's granule position. */
  total: number;
}

async function read(file: Blob, at: number, n: number): Promise<Uint8Array<ArrayBuffer>> {
  return new Uint8Array(await file.slice(at, at + n).arrayBuffer());
}

/**
 * Whether `file` (whose first bytes are `head`) is an Ogg Vorbis file long
 * enough to decode in pieces: one logical stream, its headers ending where a
 * page ends, and its last page ending the file with a granule position.
 */
export async function oggPlan(core: PageFinder, file: Blob, head: Uint8Array, above = PIECES_ABOVE_BYTES): Promise<OggPlan | null> {
  const stream = core.oggVorbis(head);
  if (!stream) return null;
  const from = Math.max(stream.audioAt, file.size - 2 * MOST_PAGE_BYTES);
  const last = core.oggPage(await read(file, from, file.size - from), from, stream.serial, true);
  if (!last || last.granule <= 0) return null;
  const total = last.granule;
  return total * stream.channels * 4 > above ? { stream, total } : null;
}

/** Consecutive confirmed pages from the first at or after `at`: until a granule position more than OVERLAP_PAGES pages on, or the stream's end. */
async function pagesNear(core: PageFinder, file: Blob, serial: number, at: number): Promise<OggPage[]> {
  const bytes = await read(file, at, CUT_WINDOW);
  const pages: OggPage[] = [];
  let from = 0;
  for (;;) {
    const p = core.oggPage(bytes.subarray(from, from + 2 * MOST_PAGE_BYTES), at + from, serial);
    if (!p) throw new Error(`no confirmed Ogg page after byte ${at + from}`);
    if (pages.length > 0 && (p.at !== at + from || p.sequence !== pages[pages.length - 1].sequence + 1)) {
      throw new Error(`the Ogg pages after byte ${at + from} do not follow one another`);
    }
    pages.push(p);
    if ((pages.length > OVERLAP_PAGES && p.granule >= 0) || (p.flags & 4) !== 0) return pages;
    from = p.at + p.bytes - at;
  }
}

/** A run of pages: its bytes decode to samples ending exactly at `end`. */
interface OggPiece {
  bytes: Blob;
  end: number;
  /** Where the next piece starts (a page's byte); the end of the file for the last. */
  next: number;
}

function sameSamples(a: Float32Array, b: Float32Array): boolean {
  const x = new Uint32Array(a.buffer, a.byteOffset, a.length), y = new Uint32Array(b.buffer, b.byteOffset, b.length);
  for (let i = 0; i < x.length; i++) if (x[i] !== y[i]) return false;
  return true;
}

/**
 * The samples of an Ogg Vorbis file decoded at `rate` (its own) into one
 * buffer; null when `stale()` says a newer load took over. Throws when a cut
 * cannot be found or confirmed, a piece does not end where its last page
 * says, or two pieces disagree where they overlap.
 */
export async function decodeOggInPieces(core: PageFinder, file: Blob, plan: OggPlan, rate: number,
  stale: () => boolean, later: (cb: () => void) => void, pieceFrames = PIECE_FRAMES): Promise<AudioBuffer | null> {
  const { stream, total } = plan;
  const channels = stream.channels;
  const headers = file.slice(0, stream.audioAt);
  const bytesPerSample = (file.size - stream.audioAt) / total;

  const nextPiece = async (start: number, startSample: number): Promise<OggPiece | null> => {
    if (start >= file.size) return null;
    if (total - startSample <= 1.5 * pieceFrames) return { bytes: new Blob([headers, file.slice(start)]), end: total, next: file.size };
    const guess = Math.max(start, Math.floor(stream.audioAt + (startSample + pieceFrames) * bytesPerSample));
    const pages = await pagesNear(core, file, stream.serial, guess);
    const cut = pages[pages.length - 1];
    if (cut.at + cut.bytes >= file.size) return { bytes: new Blob([headers, file.slice(start)]), end: total, next: file.size };
    const next = pages[pages.length - 1 - OVERLAP_PAGES].at;
    // The walk from the guess is held to one window, which bounds how far past it a piece runs.
    if (cut.granule <= startSample || next <= start) {
      throw new Error(`no Ogg page to cut at after sample ${startSample} (a page ending at ${cut.granule}, the next piece from byte ${next})`);
    }
    return { bytes: new Blob([headers, file.slice(start, cut.at + cut.bytes)]), end: cut.granule, next };
  };

  const decoder = new OfflineAudioContext(1, 1, rate);
  const decode = async (piece: OggPiece | null): Promise<[OggPiece, AudioBuffer] | null> => {
    if (!piece) return null;
    const buf = await decoder.decodeAudioData(await piece.bytes.arrayBuffer());
    if (buf.numberOfChannels !== channels || buf.sampleRate !== rate || buf.length > piece.end) {
      throw new Error(`an Ogg piece ending at ${piece.end} decoded to ${buf.length} frames of ${buf.numberOfChannels} channels at ${buf.sampleRate} Hz`);
    }
    return [piece, buf];
  };

  const out = new AudioBuffer({ length: total, numberOfChannels: channels, sampleRate: rate });
  let filled = 0;
  let pending = nextPiece(stream.audioAt, 0).then(decode);
  for (let got = await pending; got; got = await pending) {
    const [piece, buf] = got;
    const at = piece.end - buf.length;
    const overlap = filled - at;
    if (filled === 0 ? at !== 0 : overlap < LEAST_OVERLAP || piece.end <= filled) {
      throw new Error(`an Ogg piece of ${buf.length} frames ending at ${piece.end} does not overlap the ${filled} before it`);
    }
    for (let c = 0; c < channels && overlap > 0; c++) {
      const before = new Float32Array(overlap);
      out.copyFromChannel(before, c, at);
      if (!sameSamples(before, buf.getChannelData(c).subarray(0, overlap))) {
        throw new Error(`two Ogg pieces disagree between frames ${at} and ${filled}`);
      }
    }
    // The next piece starts where this one's overlap with it begins, and is
    // decoded while this one is copied.
    const from = filled;
    pending = nextPiece(piece.next, piece.end).then(decode);
    // Its failure is met when it is awaited, not while this piece is copied.
    pending.catch(() => {});
    if (stale()) return null;
    await copyRangeInto(out, buf, overlap, from, later);
    filled = piece.end;
  }
  if (filled !== total) throw new Error(`the Ogg pieces held ${filled} of ${total} frames`);
  return out;
}
