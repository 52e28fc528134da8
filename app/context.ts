// The application context: created once at start-up and handed down to every
// part of the page (never imported as a global). It holds the shared state
// with its store, the core facades, the logger, the optional collaborators,
// the view registry and the page-lifetime owner.

import { bindCore, type Core } from '../binding/core';
import { bindViewHelpers } from '../binding/view_helpers';
import { bindVibe } from '../binding/vibe';
import type { WasmCore } from '../binding/loader';
import type { ViewContext } from '../views/contract';
import { createRegistry, installViews, type Registry } from '../views/registry';
import { bindViewKit } from '../views/wave/kit';
import { createHooks, type Hooks } from './hooks';
import { createLogger, type Logger } from '../base/log';
import { createOwner, type Owner } from '../base/owner';
import { createState, tablesOf, type State } from '../base/state';
import { createStore, type Store } from '../base/store';

export type Vibe = ReturnType<typeof bindVibe>;

export interface AppContext extends ViewContext {
  readonly store: Store;
  readonly log: Logger;
  readonly hooks: Hooks;
  /** The view registry `RENDERERS`: mode id → view. */
  readonly views: Registry;
  /** The audio feature maths. */
  readonly vibe: Vibe;
  /** Owns what lives as long as the page. */
  readonly owner: Owner;
}

export interface ContextOptions {
  /** The end-of-task notice of the store (tests may flush by hand). */
  schedule?: (cb: () => void) => void;
}

/** A context over one loaded module and one state record (a fresh one by default). */
export function createAppContext(wasm: WasmCore, S: State = createState(), opts: ContextOptions = {}): AppContext {
  const core: Core = bindCore(wasm);
  const tables = tablesOf(core);
  const log = createLogger('Ondaleum:');
  const owner = createOwner(log.warn);
  return {
    S,
    tables,
    core,
    wasm,
    kit: bindViewKit(S, tables, bindViewHelpers(wasm)),
    store: createStore(S, log.warn, opts.schedule),
    log,
    hooks: createHooks(log),
    views: createRegistry(),
    vibe: bindVibe(wasm),
    owner,
    visit: createOwner(log.warn),
  };
}

/** Creates every built view into the context's registry. */
export function startViews(ctx: AppContext): void {
  installViews(ctx.views, ctx, undefined, ctx.log.warn);
}
