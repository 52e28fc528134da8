// core.wasm for the page: fetched and compiled once; the compiled module is
// kept so that workers can instantiate their own copy without a second
// download.

import { loadCore, type WasmCore } from '../binding/core';

let modulePromise: Promise<WebAssembly.Module> | null = null;
let instance: Promise<WasmCore> | null = null;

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

/** The page's instance of core.wasm (loaded once). */
export function loadPageCore(): Promise<WasmCore> {
  if (!instance) {
    instance = coreModule().then(loadCore);
    instance.catch(() => { instance = null; });
  }
  return instance;
}
