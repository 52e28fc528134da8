// core.wasm for the page: fetched and compiled once; the compiled module is
// kept so that workers can instantiate their own copy without a second
// download.

import { bindCore, loadCore, WasmCore, type Core } from '../binding/core';
import { bindD1, type D1 } from '../binding/d1';
import { bindVibe } from '../binding/vibe';
import { provide } from './log';
import type { VfFromPeaks, VfSpectrum } from './audio';
import { installTables } from './state';
import { installD1 } from '../views/wave/d1';

let modulePromise: Promise<WebAssembly.Module> | null = null;
let instance: WasmCore | null = null;
let coreFacade: Core | null = null;
let d1Facade: D1 | null = null;

async function compile(url: string): Promise<WebAssembly.Module> {
  const res = await fetch(url);
  if (!res.ok) throw new Error(`${url}: HTTP ${res.status}`);
  if (typeof WebAssembly.compileStreaming === 'function') {
    try {
      return await WebAssembly.compileStreaming(res.clone());
    } catch {
      // a server that labels the module with another type: compile the bytes
    }
  }
  return WebAssembly.compile(await res.arrayBuffer());
}

/** The compiled core.wasm, fetched at most once per page. */
export function coreModule(url = '/core.wasm'): Promise<WebAssembly.Module> {
  if (!modulePromise) {
    modulePromise = compile(url);
    // A failed download may be retried by a later call.
    modulePromise.catch(() => { modulePromise = null; });
  }
  return modulePromise;
}

/** Binds the facades and constant tables to one instance of the module. */
export function installCore(w: WasmCore): void {
  instance = w;
  coreFacade = bindCore(w);
  d1Facade = bindD1(w);
  installTables(coreFacade);
  installD1(d1Facade);
  // The feature maths is an optional collaborator of the analysis and the
  // capture: they look it up by name and skip it when absent.
  const vibe = bindVibe(w);
  const fromPeaks: VfFromPeaks = (peaks, gain) => vibe.vfFromPeaks(peaks, { gain });
  const spectrum: VfSpectrum = (db, binHz, wave, previous) => vibe.vfSpectrum(db, binHz, wave, previous);
  provide('vfFromPeaks', fromPeaks);
  provide('vfSpectrum', spectrum);
}

/** Loads and installs core.wasm for the page (once). */
export async function loadPageCore(): Promise<WasmCore> {
  if (instance) return instance;
  const w = await loadCore(await coreModule());
  if (!instance) installCore(w);
  return instance!;
}

/** The core facade; throws before the core is installed. */
export function core(): Core {
  if (!coreFacade) throw new Error('the numeric core is not loaded yet');
  return coreFacade;
}

export function wasmInstance(): WasmCore | null {
  return instance;
}
