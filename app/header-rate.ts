// The sample rate a picked file's header declares, read from the file's
// first bytes: a ten-minute WAV is over 100 MB, and copying all of it into
// the core's memory to read forty bytes of header stalls the page and grows
// memory that is never given back.
import type { Core } from '../binding/core';

/** Bytes read at a time: a WAV's chunks before "fmt ", an ID3v2 tag before a FLAC's header. */
export const HEADER_WINDOW = 64 * 1024;
/** Headers longer than this many windows (a megabyte of cover art or metadata) are not followed. */
const MOST_WINDOWS = 16;

/** The rate (Hz) the header declares; 0 when unknown. */
export async function headerRate(core: Pick<Core, 'probeRate'>, file: Blob): Promise<number> {
  let offset = 0;
  for (let i = 0; i < MOST_WINDOWS; i++) {
    const bytes = await file.slice(offset, offset + HEADER_WINDOW).arrayBuffer();
    const { rate, more } = core.probeRate(bytes, offset);
    if (rate > 0 || !(more > offset) || more >= file.size) return rate;
    offset = more;
  }
  return 0;
}
