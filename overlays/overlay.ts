// The geometry overlay drawn on the transparent surface over the view: the
// figure the user chose (or the one "Snap to symmetry" picks for the
// measured rotation order), planned by the core from the view's own length
// scale, stroked twice (a dark casing, then brass), and over Metatron's Cube
// the glow of the sounding pitch classes.

import type { OverlayPlan } from '../binding/overlays';
import type { State, Tables } from '../base/state';
import type { Registry } from '../views/registry';

const GLOW = 'rgb(247, 228, 176)';

export interface OverlayDeps {
  S: Readonly<State>;
  tables: Tables;
  views: Registry;
  plan(figure: string | number, W: number, H: number, g: number, pcs: readonly { pc: number; w: number }[]): OverlayPlan;
  warn(err: unknown): void;
}

export function createOverlay(deps: OverlayDeps) {
  const { S, views } = deps;

  // A figure's name, or −n for the one "Snap to symmetry" picks for order n.
  function figure(): string | number {
    if (S.overlay === 'auto') return -(S.symmetry?.n ?? 1);
    return S.overlay;
  }

  /** Clears the overlay surface and draws the current figure for a W × H view. */
  function draw(o: CanvasRenderingContext2D, W: number, H: number): void {
    o.save();
    try {
      o.setTransform(1, 0, 0, 1, 0, 0);
      o.clearRect(0, 0, W, H);
      const view = views[S.mode];
      if (!(W > 0) || !(H > 0) || (view && view.geometryApplicable === false)) return;
      let g = 0.14;
      if (view && typeof view.geometryScale === 'function') {
        try {
          g = view.geometryScale();
        } catch (err) {
          deps.warn(err);
        }
      }
      const p = deps.plan(figure(), W, H, g, S.pcs);
      if (!(p.rho > 0)) return;
      const { lw } = p;
      o.globalCompositeOperation = 'source-over';
      o.lineJoin = 'round';
      o.lineCap = 'round';
      o.beginPath();
      for (let i = 0; i < p.circles.length; i += 3) {
        o.moveTo(p.circles[i] + p.circles[i + 2], p.circles[i + 1]);
        o.arc(p.circles[i], p.circles[i + 1], p.circles[i + 2], 0, 2 * Math.PI);
      }
      for (let i = 0; i < p.segments.length; i += 4) {
        o.moveTo(p.segments[i], p.segments[i + 1]);
        o.lineTo(p.segments[i + 2], p.segments[i + 3]);
      }
      const pal = deps.tables.PAL;
      o.strokeStyle = pal.bg;
      o.lineWidth = 3 * lw;
      o.globalAlpha = 0.45;
      o.stroke();
      o.strokeStyle = pal.brass;
      o.lineWidth = lw;
      o.globalAlpha = 0.55;
      o.stroke();
      for (const [colour, width, alpha] of [[pal.brass, 5 * lw, (b: number) => 0.32 * b], [GLOW, 1.7 * lw, (b: number) => 0.55 + 0.4 * b]] as const) {
        o.strokeStyle = colour;
        o.lineWidth = width;
        for (let i = 0; i < p.glow.length; i += 5) {
          o.globalAlpha = alpha(p.glow[i + 4]);
          o.beginPath();
          o.moveTo(p.glow[i], p.glow[i + 1]);
          o.lineTo(p.glow[i + 2], p.glow[i + 3]);
          o.stroke();
        }
      }
      o.fillStyle = GLOW;
      for (let i = 0; i < p.dots.length; i += 3) {
        o.globalAlpha = 0.9 * p.dots[i + 2];
        o.beginPath();
        o.arc(p.dots[i], p.dots[i + 1], 2.6 * lw, 0, 2 * Math.PI);
        o.fill();
      }
    } finally {
      o.restore();
    }
  }

  return { draw };
}
