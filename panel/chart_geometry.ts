// The shared time axis and the lanes of the track charts, as pure functions
// of the chart's width and the track's duration. All lengths are in
// device-independent pixels, times in seconds.

import { clamp } from '../base/text';

/** Label column at the left of both charts, so their time axes line up. */
export const LX = 64;
/** Time-axis strip at the bottom of both charts. */
export const AX = 18;
/** Timeline lanes: harmony (y of 100 and of 0), waveform (±1), clipped samples. */
export const TL = { top: 16, bot: 100, w0: 108, w1: 140, c0: 145, c1: 158 } as const;
/** Chart heights: the timeline, the spectrogram, and the spectrogram in the expanded dialog. */
export const HEIGHTS = { timeline: 180, spec: 240, specExpanded: 280 } as const;

/** x of time t on a chart of width W showing t0..t1 of the track (the whole track unless zoomed). */
export function xOf(t: number, duration: number, W: number, t0 = 0, t1 = duration): number {
  if (!(duration > 0) || !(t1 > t0)) return LX;
  return LX + ((clamp(t, t0, t1) - t0) / (t1 - t0)) * (W - LX);
}

/** x of time t without the clamp: where a picture that starts or ends off the chart lands. */
export function xRaw(t: number, W: number, t0: number, t1: number): number {
  return t1 > t0 ? LX + ((t - t0) / (t1 - t0)) * (W - LX) : LX;
}

/** The time under a pointer `px` pixels from the chart's left edge; t0 on a chart no wider than the labels. */
export function tAt(px: number, duration: number, W: number, t0 = 0, t1 = duration): number {
  if (!(W > LX) || !(duration > 0) || !(t1 > t0)) return t0 > 0 ? t0 : 0;
  return clamp(t0 + ((px - LX) / (W - LX)) * (t1 - t0), t0, t1);
}

/** The whole second under t, in 0..T−1. */
export function secondAt(t: number, T: number): number {
  return clamp(Math.floor(t), 0, Math.max(0, T - 1));
}

/** y of a harmony score (0..100) in the harmony lane. */
export const yH = (h: number): number => TL.bot - ((TL.bot - TL.top) * h) / 100;

const STEPS = [1, 2, 5, 10, 15, 30, 60, 120, 300, 600];
/** Tenths of a second join in only when the chart shows part of the track. */
const FINE_STEPS = [0.1, 0.2, 0.5, ...STEPS];

/**
 * Seconds between axis ticks: at most ten steps across the shown span and at
 * least 44 px per step; `fine` (a zoomed chart) allows steps below a second.
 */
export function axisStep(duration: number, W: number, fine = false): number {
  const most = Math.min(10, (W - LX) / 44);
  return (fine ? FINE_STEPS : STEPS).find((s) => duration / s <= most) ?? 600;
}

/** Index of the section that holds t: the last whose start is at or before it (the first if none). */
export function sectionAt(starts: readonly number[], t: number): number {
  let k = 0;
  for (let i = 0; i < starts.length; i++) if (starts[i] <= t + 1e-6) k = i;
  return k;
}

/**
 * Page Up: the last section start before c − 0.5 s, else 0 (so a press just
 * after a section begins goes back one more). Page Down: the first start
 * after c + 0.01 s, else the end of the track.
 */
export function pageTarget(starts: readonly number[], c: number, duration: number, up: boolean): number {
  if (up) {
    let to = 0;
    for (const s of starts) if (s < c - 0.5) to = s;
    return to;
  }
  for (const s of starts) if (s > c + 0.01) return s;
  return duration;
}

/**
 * The outline bins drawn in pixel column i of pw: ⌊i·EB/pw⌋ up to
 * max(that + 1, ⌊(i+1)·EB/pw⌋) − 1, so every column shows at least one bin.
 * A zoomed chart spreads bins b0..b1 (fractional) over its columns instead.
 */
export function outlineBins(i: number, pw: number, EB: number, b0 = 0, b1 = EB): [number, number] {
  const a = Math.floor(b0 + (i * (b1 - b0)) / pw);
  return [a, Math.max(a + 1, Math.floor(b0 + ((i + 1) * (b1 - b0)) / pw)) - 1];
}

/** Height of the clipped-samples bar of a second with n samples, on a log scale to cmax; one short run still shows. */
export const clipBar = (n: number, cmax: number): number => 13 * (0.3 + (0.7 * Math.log1p(n)) / Math.log1p(cmax));

/** y of frequency f on a log axis from fmax (top) to fmin (bot). */
export const yF = (f: number, fmin: number, fmax: number, bot: number): number =>
  (Math.log(fmax / f) / Math.log(fmax / fmin)) * bot;

/** The frequency at y on that axis. */
export const fAt = (y: number, fmin: number, fmax: number, bot: number): number => fmax * Math.pow(fmin / fmax, y / bot);
