// What Node tests and benchmarks import from <build>/node/app.mjs: the
// engine's logic without a page.
export { S, createState, resetSymmetry, TIERS, PAL, INTERVALS, installTables } from './state';
export { warn, guard, call, provide, has, entry, logMessages } from './log';
export { createLoop } from './loop-core';
export type { LoopHost, Surface2D } from './loop-core';
export { installCore, core } from './wasm';
export { wavePeak } from './audio';
export { RENDERERS, registerView, viewOf, knownMode, MODE_IDS } from '../views/registry';
export {
  d1Rng, d1Resample, chladniSymmetryGrid, d1Pack, d1Hz, d1Tier, d1Top, d1Sound, D1_SYM, D1_RING,
} from '../views/wave/d1';
export { loadCore } from '../binding/core';
