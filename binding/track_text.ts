// Typed facade over the track panel's text builders in core.wasm
// (binding/track_text_abi.cpp), for the texts that depend on a time, a
// frequency or a drawn still and so cannot come with the result's words.

import { WasmCore } from './loader';
import type { Section } from './track';

interface TrackTextAbi {
  tt_mmss(t: number, how: number): number;
  tt_note_of(f: number, a4: number): number;
  tt_khz(rate: number): number;
  tt_readout(t: number, f: number, a4: number, v: number): number;
  tt_tenths(t: number): number;
  tt_card_json(i: number, start: number, end: number, harmony: number, pcs: number, pf: number, n: number,
    plate: number, plateLength: number): number;
}

/** The text builders the displays need for arbitrary times (binding over the core's). */
export interface TrackText {
  mmss(t: number, how?: 'floor' | 'round' | 'ceil'): string;
  noteOf(f: number, a4: number): string;
  /** "1:23.4": a time to the tenth, for a zoomed time axis. */
  tenths(t: number): string;
  /** The spectrogram's readout: "1:23.4 · 440.0 Hz · A4 +0¢ · −18 dB" (v the cell's byte, −1 for none). */
  readout(t: number, f: number, a4: number, v: number): string;
  /** rate/1000 with one decimal, a trailing ".0" dropped: "44.1", "48". */
  khz(rate: number): string;
}

/** A gallery card's words. */
export interface CardWords { title: string; caption: string; label: string }

/** What a still showed: not drawn yet, no plate energy, or its symmetry label ("D4"). */
export type CardPlate = { drawn: false } | { drawn: true; blank: true } | { drawn: true; blank: false; sym: string };

export function bindTrackText(w: WasmCore): TrackText & { cardText(s: Section, i: number, plate: CardPlate): CardWords } {
  const abi = w.exports as unknown as TrackTextAbi;
  const text = (len: number): string => w.textOut(len);
  const HOW = w.codes('Mmss', { floor: 'Floor', round: 'Round', ceil: 'Ceil' });
  const put = (name: string, bytes: Uint8Array): number => {
    const ptr = w.scratch(name, bytes.length);
    w.put(ptr, bytes);
    return ptr;
  };
  return {
    mmss: (t, how = 'floor') => text(abi.tt_mmss(typeof t === 'number' ? t : NaN, HOW.code(how, 'floor'))),
    noteOf: (f, a4) => text(abi.tt_note_of(f, a4)),
    khz: (rate) => text(abi.tt_khz(rate)),
    readout: (t, f, a4, v) => text(abi.tt_readout(t, f, a4, v)),
    tenths: (t) => text(abi.tt_tenths(typeof t === 'number' ? t : NaN)),
    cardText(s, i, plate) {
      const n = Math.min(12, s.pcs.length, s.pf.length);
      const pcs = put('tt-pcs', new Uint8Array(Int32Array.from(s.pcs.slice(0, n)).buffer));
      const pf = put('tt-pf', new Uint8Array(Float32Array.from(s.pf.subarray(0, n)).buffer));
      const word = WasmCore.utf8(!plate.drawn ? '' : plate.blank ? 'blank' : plate.sym);
      const at = put('tt-plate', word);
      return JSON.parse(text(abi.tt_card_json(i, s.start, s.end, s.harmony, pcs, pf, n, at, word.length)));
    },
  };
}

export type TrackTextFacade = ReturnType<typeof bindTrackText>;
