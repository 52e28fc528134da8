// What a view is to the application, and what the application gives a view.
//
// A view module (one file per view) describes the view: its mode id, where
// it sits in the view menu, its texts, and how to create the view object
// from a `ViewContext`. The menu, the catalogue of "How this view works"
// texts and the registry `RENDERERS` are all generated from the one list of
// modules in `views/index.ts`, so a new view is one new file and one line.
//
// The view object is long-lived: created once at start-up, never re-created.
// Every member is optional and the application tests each one before
// calling it.
//
// `frame` must repaint the whole W × H surface on every call, must not read
// the surface back and must not keep the context: during reduced-motion
// stills the same view draws alternately on an off-screen scratch surface
// and on the visible plate.

import type { SymGrid } from '../binding/view_helpers';
import type { Core } from '../binding/core';
import type { WasmCore } from '../binding/loader';
import type { State, Tables } from '../base/state';
import type { Owner } from '../base/owner';
import type { ViewKit } from './wave/kit';

export type { SymGrid };

export interface MappingInfo { title: string; description: string; formula: string; limits: string }

export interface View {
  badge?: string;
  purpose?: string;
  mappingInfo?: MappingInfo;
  /** Exactly false: never classified; the symmetry readout says "Not applicable". */
  symmetryApplicable?: boolean;
  /** Exactly false: no geometry overlay over this view. */
  geometryApplicable?: boolean;
  caption?(): string;
  /**
   * One complete frame. t is the loop's simulation clock in seconds (never
   * reset, not the audio position); dt the step: at most 0.05 when animated,
   * exactly 1/60 for settle frames.
   */
  frame?(ctx: CanvasRenderingContext2D, W: number, H: number, t: number, dt: number): void;
  /** A shared grid overwritten by the next call: classify it at once. */
  symmetryGrid?(): SymGrid | null | undefined;
  /** Natural spacing of the figure as a fraction of the surface width. */
  geometryScale?(): number;
  onEnter?(): void;
  onLeave?(): void;
  /** Views with a GPU path and a 2D one: which drew the last frame. */
  path?(): 'gpu' | '2d' | 'none';
}

/**
 * What a view may use. Views read `S` and never write it; the core facades
 * and the loaded module are handed in, never imported.
 */
export interface ViewContext {
  /** The shared state, read-only for views. */
  readonly S: Readonly<State>;
  /** The constant tables of the numeric core (TIERS, PLATE, DISH, PAL, INTERVALS, NOTE). */
  readonly tables: Tables;
  /** The interval, consonance and integrity facade. */
  readonly core: Core;
  /** The loaded core.wasm, for binding a view's own kernel facade (`bindGarden(ctx.wasm)`). */
  readonly wasm: WasmCore;
  /** The shared view helpers bound to this state. */
  readonly kit: ViewKit;
  /**
   * Owns what the current view sets up while it is shown (listeners on its
   * own surfaces, timers): released, newest first, right after the view's
   * `onLeave` when another view becomes current.
   */
  readonly visit: Owner;
}

/** The view menu's groups, in menu order. */
export const MENU_GROUPS = ['Sound measurements', 'Wave models', 'Mathematical patterns'] as const;
export type MenuGroup = (typeof MENU_GROUPS)[number];

/** One view, described: everything the menu, the catalogue and the registry need. */
export interface ViewModule {
  /** The mode id (`S.mode`). */
  readonly id: string;
  readonly group: MenuGroup;
  /** Position inside its menu group, from 0. */
  readonly rank: number;
  /** The title in the view menu. */
  readonly label: string;
  /** Short label on the stage. */
  readonly badge: string;
  /** The one-line purpose under the menu. */
  readonly purpose: string;
  /** "How this view works"; without limits the catalogue's default sentence is shown. */
  readonly mapping: MappingInfo;
  /**
   * The view carries `purpose` and `mappingInfo` as members of its own (the
   * four data-plot views do); otherwise they are catalogue texts.
   */
  readonly ownTexts?: boolean;
  /** Creates the view once at start-up; absent while the view is not built yet. */
  create?(ctx: ViewContext): View;
}
