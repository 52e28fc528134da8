// The seams of the track panel. The controller (panel/controller.ts)
// shows the file session's steps (session/file-session.ts); three displays lay
// out a finished result: the charts (timeline, spectrogram, playhead,
// seeking), the report (insight, verdict, gallery, table). Every word they
// show comes from the core's text builders through the binding (the words
// record below, computed beside the scan); the page only lays them out.

import type { Logger } from '../base/log';
import type { Owner } from '../base/owner';
import type { Store } from '../base/store';
import type { ViewContext } from '../views/contract';
import type { TrackResult } from '../binding/track';
import type { RecordingInfo as PanelInfo } from '../session/file-session';
import type { SecondWords, SectionWords } from '../binding/track_words';

export type PanelState = 'empty' | 'decoding' | 'scanning' | 'ready' | 'error';

/** What is known of the recording a result belongs to (the file session's record). */
export type { RecordingInfo as PanelInfo } from '../session/file-session';

/** What the panel uses of the page: a view's context with the store and the page's owner. */
export interface PanelContext extends ViewContext {
  readonly store: Store;
  readonly owner: Owner;
  readonly log: Logger;
}

/** What the controller offers the displays. */
export interface PanelHost {
  readonly ctx: PanelContext;
  state(): PanelState;
  /** The result on screen ("ready"), or a dimmed older one, or null. */
  result(): TrackResult | null;
  info(): PanelInfo | null;
  /** Play from t seconds; only in "ready" (dimmed results ignore it). Owned by the charts. */
  seekPlay(t: number): void;
  /** Marks gallery card i as the current section (-1: none). Owned by the report. */
  markSection(i: number): void;
  /** Moves the file's playback to t seconds. */
  seek(t: number): void;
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

// The words of a result and the text builders come from the binding, which
// declares what the core writes; the displays only lay them out.
export type { SecondWords, SectionWords } from '../binding/track_words';
export type { TrackText } from '../binding/track_text';

export interface TrackWords {
  seconds: SecondWords[];
  sections: SectionWords[];
  /** The report's words (insight, verdict, table): shaped by the report's owner. */
  report: unknown;
}
