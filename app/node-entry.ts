// What Node tests and benchmarks import from <build>/node/app.mjs: the
// application's logic without a page.
export { createState, resetSymmetry, tablesOf } from '../base/state';
export { createStore } from '../base/store';
export { createLogger } from '../base/log';
export { createOwner } from '../base/owner';
export { createHooks } from './hooks';
export { createAppContext, startViews } from './context';
export { createLoop } from './loop-core';
export type { LoopHost, Surface2D } from './loop-core';
export { wavePeak } from './audio';
export { SHIPPED_SCALES } from './scales';
export { menuGroups, modeInfo } from './catalogue';
export { createRegistry, registerView, installViews, knownMode, MODE_IDS } from '../views/registry';
export { VIEW_MODULES } from '../views/index';
export { formatHz, strongestPeaksOf, offscreenSurface, bindViewKit } from '../views/wave/kit';
export { loadCore } from '../binding/core';
export { centsTxt, hzTxt } from '../views/math/raster';
export { hzLabel, bandColor, clampRange } from '../views/measure/bands';
export { createInterference } from '../views/measure/interference';
export { runToEnd, runSliced, SLICE_MS } from '../scan/driver';
export { createSelfTestRunner, fileRateFor, SELF_TEST_TEXT } from './selftest';
export { connectOpened, ignoredText, nameList } from './opened';
