// The seams of the track panel. The controller (track/panel/controller.ts)
// owns the panel's state, the scan and the example track; three displays lay
// out a finished result: the charts (timeline, spectrogram, playhead,
// seeking), the report (insight, verdict, gallery, table). Every word they
// show comes from the core's text builders through the binding (the words
// record below, computed beside the scan); the page only lays them out.

import type { AppContext } from '../../app/context';
import type { TrackResult } from '../../binding/track';

export type PanelState = 'empty' | 'decoding' | 'scanning' | 'ready' | 'error';

/** What the file transport hands over with a decoded buffer. */
export interface PanelInfo {
  label: string;
  /** The source file (absent for the example track). */
  file?: File | null;
  /** The file's own sample rate in Hz (0 = unknown). */
  nativeRate: number;
  /** The header gave a rate (WAV, FLAC): the clip check can be exact. */
  lossless: boolean;
  /** One step of the file's integer samples (2^-15 for 16-bit), 0 for float or unknown. */
  step?: number;
  demo?: boolean;
}

/** What the controller offers the displays. */
export interface PanelHost {
  readonly ctx: AppContext;
  state(): PanelState;
  /** The result on screen ("ready"), or a dimmed older one, or null. */
  result(): TrackResult | null;
  info(): PanelInfo | null;
  /** Play from t seconds; only in "ready" (dimmed results ignore it). Owned by the charts. */
  seekPlay(t: number): void;
  /** Marks gallery card i as the current section (-1: none). Owned by the report. */
  markSection(i: number): void;
  /** Playback position of the file, seconds. */
  position(): number;
  playing(): boolean;
  pause(): void;
  resume(): void;
  /** "Ondaleum track:" warnings, at most eight per page. */
  warn(message: string): void;
}

/** One display of the result. */
export interface PanelPart {
  /** A new result is shown: the controller has entered "ready". */
  show(r: TrackResult, info: PanelInfo): void;
  /** A new load began (loading, decoded, failed, example): forget what belonged to the old one. */
  reset(): void;
  /** File playback started or seeked (true), or stopped (false). */
  playstate(on: boolean): void;
  /** File playback of the analysed buffer reached its natural end. */
  ended(): void;
  /** The layout changed (report opened, dialog toggled, resize): redraw soon. */
  redraw(): void;
}

/** The charts also own seeking and the playhead. */
export interface ChartsPart extends PanelPart {
  seekPlay(t: number): void;
}

/** The report also marks the current gallery card. */
export interface ReportPart extends PanelPart {
  markSection(i: number): void;
}

// The words of a result, computed by the core beside the scan and attached
// to the result as `r.words` (binding/track.ts, when the scan is done). Texts
// are final: the page puts them in place as they are.

/** describe(k) of one second. */
export interface SecondWords {
  /** mmss of the second's start. */
  time: string;
  /** Harmony as text ("–" when not scored), its band label ("" when not scored). */
  harmony: string;
  band: string;
  /** ivText of the second's pitch classes ("" when none). */
  iv: string;
  /** pairText of the roughest pair, "" when none; with its share as pct. */
  pair: string;
  share: string;
  /** Clipped samples, grouped ("0" when none). */
  clipped: string;
}

export interface SectionWords {
  letter: string;
  /** "0:05" */
  start: string;
  /** sectionNotes: "C4 · G4 · P5". */
  notes: string;
  /** Harmony band label, or "Silent". */
  band: string;
  /** round(harmony) as text, "–" when none. */
  harmony: string;
}

export interface TrackWords {
  seconds: SecondWords[];
  sections: SectionWords[];
  /** The report's words (insight, verdict, table): shaped by the report's owner. */
  report: unknown;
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
