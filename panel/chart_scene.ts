// What one drawing of the track charts reads: the result with its words, the
// text builders, the colours and the chart's size.

import type { TrackResult } from '../binding/track';
import type { ChartColours } from './chart_colours';
import type { ChartView } from './chart_zoom';
import type { TrackText, TrackWords } from './contract';

/** A result with the words the core computed beside the scan. */
export type WordedResult = TrackResult & { words?: TrackWords };

export interface ChartScene {
  r: WordedResult;
  words: TrackWords;
  text: TrackText;
  colours: ChartColours;
  /** Chart width and height. */
  W: number;
  H: number;
  /** The part of the track and of the spectrogram's frequency axis shown (all of both unless zoomed). */
  view: ChartView;
  /** Part of the track only: the time axis may step below a second. */
  zoomed: boolean;
}

const NO_WORDS: TrackWords = { seconds: [], sections: [], report: null };

/** The result's words, or an empty record when the core attached none. */
export const wordsOf = (r: WordedResult): TrackWords => r.words ?? NO_WORDS;

/** Font shorthand of the charts' small labels. */
export const font = (c: ChartColours, weight: number): string => `${weight} 10px ${c.font}`;
