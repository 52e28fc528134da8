// The spectrogram's visible window: a span of the track's time and a band
// of its log frequency axis, zoomed and panned inside the whole scan. Time
// zooms linearly, frequency on the log scale (so a zoom keeps musical
// proportions). Pure functions of the window and the scan's extent.

/** Seconds t0..t1 of the track and Hz f0..f1 of the spectrogram's axis. */
export interface ChartView { t0: number; t1: number; f0: number; f1: number }

/** What can be shown: the whole track, and the scan's frequency axis. */
export interface Extent { duration: number; fmin: number; fmax: number }

/** Narrowest time span, s (or the whole track when it is shorter). */
export const MIN_SECONDS = 1;
/** Narrowest frequency band: three semitones. */
export const MIN_RATIO = 2 ** (3 / 12);

export const fullView = (e: Extent): ChartView => ({ t0: 0, t1: Math.max(0, e.duration), f0: e.fmin, f1: e.fmax });

const EPS = 1e-9;

export function isZoomed(v: ChartView, e: Extent): boolean {
  return v.t0 > EPS || v.t1 < e.duration - EPS || v.f0 > e.fmin * (1 + EPS) || v.f1 < e.fmax * (1 - EPS);
}

export const sameView = (a: ChartView, b: ChartView): boolean =>
  Math.abs(a.t0 - b.t0) < EPS && Math.abs(a.t1 - b.t1) < EPS
  && Math.abs(Math.log(a.f0 / b.f0)) < EPS && Math.abs(Math.log(a.f1 / b.f1)) < EPS;

/** [a, b] at least `least` wide, moved (not shrunk) to lie inside [lo, hi]. */
function fit(a: number, b: number, lo: number, hi: number, least: number): [number, number] {
  if (!(Number.isFinite(a) && Number.isFinite(b))) return [lo, hi];
  if (b < a) [a, b] = [b, a];
  const most = hi - lo;
  let w = Math.min(most, Math.max(least, b - a));
  if (b - a < w) {
    const mid = (a + b) / 2;
    a = mid - w / 2;
  }
  w = Math.min(w, most);
  a = Math.min(Math.max(a, lo), hi - w);
  return [a, a + w];
}

const minSpan = (e: Extent): number => Math.min(Math.max(0, e.duration), MIN_SECONDS);

/** The time span set to [a, b] (ordered, at least the narrowest span, inside the track). */
export function withTime(v: ChartView, e: Extent, a: number, b: number): ChartView {
  const [t0, t1] = fit(a, b, 0, Math.max(0, e.duration), minSpan(e));
  return { ...v, t0, t1 };
}

/** The frequency band set to [a, b] Hz, on the log scale. */
export function withFreq(v: ChartView, e: Extent, a: number, b: number): ChartView {
  if (!(a > 0 && b > 0)) return v;
  const [l0, l1] = fit(Math.log(a), Math.log(b), Math.log(e.fmin), Math.log(e.fmax), Math.log(MIN_RATIO));
  return { ...v, f0: Math.exp(l0), f1: Math.exp(l1) };
}

/** Zooms time by `factor` (above 1 narrows) keeping time `at` where it is. */
export function zoomTime(v: ChartView, e: Extent, factor: number, at: number): ChartView {
  if (!(factor > 0)) return v;
  const span = v.t1 - v.t0;
  const w = Math.min(Math.max(0, e.duration), Math.max(minSpan(e), span / factor));
  const p = Math.min(Math.max(at, v.t0), v.t1);
  const t0 = p - ((p - v.t0) * w) / (span || 1);
  return withTime(v, e, t0, t0 + w);
}

/** Zooms frequency by `factor` on the log scale, keeping frequency `at` where it is. */
export function zoomFreq(v: ChartView, e: Extent, factor: number, at: number): ChartView {
  if (!(factor > 0)) return v;
  const l0 = Math.log(v.f0), l1 = Math.log(v.f1);
  const span = l1 - l0;
  const w = Math.min(Math.log(e.fmax / e.fmin), Math.max(Math.log(MIN_RATIO), span / factor));
  const p = Math.min(Math.max(Math.log(at > 0 ? at : Math.sqrt(v.f0 * v.f1)), l0), l1);
  const a = p - ((p - l0) * w) / (span || 1);
  return withFreq(v, e, Math.exp(a), Math.exp(a + w));
}

/** Moves the time span by dt seconds, stopping at the track's ends. */
export const panTime = (v: ChartView, e: Extent, dt: number): ChartView => withTime(v, e, v.t0 + dt, v.t1 + dt);

/** Moves the frequency band by a ratio (2 = an octave up), stopping at the axis's ends. */
export const panFreq = (v: ChartView, e: Extent, ratio: number): ChartView =>
  ratio > 0 ? withFreq(v, e, v.f0 * ratio, v.f1 * ratio) : v;

/** The view moved just enough that time t and (if given) frequency f are inside it. */
export function showing(v: ChartView, e: Extent, t: number, f?: number): ChartView {
  let out = v;
  if (t < v.t0) out = panTime(out, e, t - v.t0);
  else if (t > v.t1) out = panTime(out, e, t - v.t1);
  if (f !== undefined && f > 0) {
    if (f < out.f0) out = panFreq(out, e, f / out.f0);
    else if (f > out.f1) out = panFreq(out, e, f / out.f1);
  }
  return out;
}
