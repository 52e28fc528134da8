// What a view is to the application. One long-lived object per mode, never
// re-created; every member is optional and the application tests each one
// before calling it.
//
// `frame` must repaint the whole W × H surface on every call, must not read
// the surface back and must not keep the context: during reduced-motion
// stills the same view draws alternately on an off-screen scratch surface
// and on the visible plate.

import type { SymGrid } from '../binding/d1';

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
}
