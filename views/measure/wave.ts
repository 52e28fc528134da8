// What Wave Interference and Fourier Orbits share on the page: the live
// partial model, rebuilt only when its inputs change, and the quality
// latch, which lets an adaptive tier change improve a live picture but
// never redraw a paused one.

import type { Peak } from '../../binding/core';
import type { PartialModel, ModelOptions } from '../../binding/interference';
import type { State } from '../../base/state';

export type PrepareModel = (peaks: ArrayLike<Peak>, options: ModelOptions, into?: PartialModel) => PartialModel;

export interface ModelCache {
  revision: number;
  version: number;
  peaks: unknown;
  rms: number;
  silent: boolean;
  maxHz: number;
  serial: number;
  model: PartialModel | null;
}

export const modelCache = (): ModelCache => ({
  revision: NaN, version: NaN, peaks: null, rms: NaN, silent: false, maxHz: NaN, serial: 0, model: null,
});

/** The feature record's level (NaN without a finite one) and silence flag. */
export function levelOf(S: Readonly<State>): { rms: number; silent: boolean } {
  const f = S.audioFeatures;
  const rms = f && typeof f.rms === 'number' && Number.isFinite(f.rms) ? f.rms : NaN;
  return { rms, silent: !!(f && f.silent === true) };
}

/** A view's current model, rebuilt only when an input changed (then `serial` moves on). */
export function liveModel(S: Readonly<State>, cache: ModelCache, prepare: PrepareModel, maxHz = Infinity): PartialModel {
  const { rms, silent } = levelOf(S);
  if (cache.model && cache.revision === S.audioRevision && cache.version === S.version && cache.peaks === S.peaks &&
    Object.is(cache.rms, rms) && cache.silent === silent && Object.is(cache.maxHz, maxHz)) {
    return cache.model;
  }
  cache.model = prepare(S.peaks, { rms: Number.isFinite(rms) ? rms : null, silent, maxHz }, cache.model ?? undefined);
  cache.revision = S.audioRevision;
  cache.version = S.version;
  cache.peaks = S.peaks;
  cache.rms = rms;
  cache.silent = silent;
  cache.maxHz = maxHz;
  cache.serial += 1;
  return cache.model;
}

export interface QualityLatch {
  tier: number | null;
  inputs: unknown[];
  W: number;
  H: number;
}

export const qualityLatch = (): QualityLatch => ({ tier: null, inputs: [], W: 0, H: 0 });

/**
 * The view's latched tier: `S.tier` is adopted only when nothing is latched,
 * a source plays, an input of the picture changed or the surface was
 * resized (W, H given). Entering the view clears the latch.
 */
export function visualQuality(S: Readonly<State>, q: QualityLatch, W?: number, H?: number): number {
  const { rms, silent } = levelOf(S);
  const inputs = [S.audioRevision, S.version, S.peaks, rms, silent, S.source, S.audioSession, S.audioTime];
  const changed = inputs.length !== q.inputs.length || inputs.some((v, i) => !Object.is(v, q.inputs[i]));
  const sized = W !== undefined && H !== undefined && W > 0 && H > 0 && (W !== q.W || H !== q.H);
  if (q.tier === null || S.playing || changed || sized) {
    q.tier = Math.min(3, Math.max(0, Math.trunc(S.tier) || 0));
  }
  q.inputs = inputs;
  if (sized) {
    q.W = W!;
    q.H = H!;
  }
  return q.tier;
}

export function clearQuality(q: QualityLatch): void {
  q.tier = null;
}
