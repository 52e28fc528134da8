// The words of a finished scan as the core writes them (track::wordsJson,
// binding/track_abi.cpp): every text the track panel shows for a result.
// `seconds` and `sections` are the shared part the charts read; `report`
// holds the insight, the verdict and the per-second table.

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

/** The overall sound insight block, keyed by element id without "track". */
export interface InsightWords {
  status: string;
  scope: string;
  harmonyScore: string;
  harmonyLabel: string;
  energyScore: string;
  energyLabel: string;
  integrityLabel: string;
  integrityNote: string;
  responseLabel: string;
  feelings: string;
  responseReason: string;
  rms: string;
  centroid: string;
  bass: string;
  flux: string;
  shares: string;
  coverage: string;
  caution: string;
}

export interface PillWords { icon: string; label: string; tone: string }
/** A button that plays from `at` seconds, with its accessible label. */
export interface ChipWords { text: string; label: string; at: number }

export interface VerdictWords {
  harmony: PillWords;
  integrity: PillWords;
  /** Loudness-weighted track harmony (NaN when nothing is scored). */
  mean: number;
  scored: number;
  hero: string;
  heroText: string;
  sharesNote: string;
  momentsNote: string;
  tensest: ChipWords[];
  calmest: ChipWords[];
  integrityNotes: string[];
  exactness: string;
  clipped: ChipWords[];
  moreClipped: string;
  cancellation: string;
  method: string;
}

export interface ReportWords {
  /** While playback has not finished, and after it has. */
  insight: InsightWords;
  insightFinished: InsightWords;
  /** Spoken when finished playback opens the insight. */
  announcement: string;
  verdict: VerdictWords;
  /** The verdict's closing note: its method and "Scanned in 0.4 s, in your browser." */
  closing: string;
  columns: string[];
  /** One row of `columns.length` cells per second. */
  rows: string[][];
}

export interface ResultWords {
  seconds: SecondWords[];
  sections: SectionWords[];
  report: ReportWords;
}
