// Sunflower ("phyllotaxis"): Vogel's seed head for the folded pitch ratio.
// Seed n sits at radius ∝ √n and angle n·α, α = 360° × frac(f2/f1): simple
// ratios stack on straight spokes, near-simple ones curl into arms, and the
// golden ratio packs into Fibonacci spirals. The core lays the seeds out
// and keeps growth and rotation; the page fills one cached path per head.

import { bindMath } from '../../binding/math';
import type { View, ViewContext, ViewModule, SymGrid } from '../contract';
import { begin, FIB, layer, newLayer, newSymGrid, rgba, TAU } from './raster';

function createPhyllotaxis(ctx: ViewContext): View {
  const { S, tables } = ctx;
  const m = bindMath(ctx.wasm);
  const ph = m.phyllotaxis();
  const sym: SymGrid = newSymGrid();
  let grownPath: Path2D | null = null;
  let pathLayouts = -1;
  // The background and its warm halo, painted once per size: a gradient
  // over the whole stage is costly to draw every frame.
  const bed = newLayer();
  let lastW = 600;

  const tier = (): number => Math.min(3, Math.max(0, Math.trunc(S.tier) || 0));
  const lay = (W: number): void => ph.layout(S.version, tier(), W, m.fold(S.f1, S.f2), S.source !== 'tones');

  function circles(path: Path2D, x: Float32Array, y: Float32Array, r: Float32Array, n: number, scale: (i: number) => number): void {
    for (let i = 0; i < n; i++) {
      const rr = r[i] * scale(i);
      path.moveTo(x[i] + rr, y[i]);
      path.arc(x[i], y[i], rr, 0, TAU);
    }
  }

  return {
    caption(): string {
      const r = m.fold(S.f1, S.f2);
      const x = r - Math.floor(r);
      const alpha = 360 * x;
      const N = ph.state().count || 400 + 300 * tier();
      const conv = m.convergents(x, N / 8);
      const dens = conv.map((c) => c.k).join(', ');
      const head = `α = 360° × ${x.toFixed(4)} = ${alpha.toFixed(2)}° (the fractional part of f2/f1 = ${r.toFixed(4)})`;
      if (Math.abs(alpha - 137.508) < 0.05 || Math.abs(alpha - 222.492) < 0.05) {
        return `${head} is the golden angle: no fraction fits it well, so the seeds pack evenly into Fibonacci spirals ${dens}, the continued-fraction convergents of α/360, as in a sunflower head.`;
      }
      if (conv.length === 0) {
        if (N * Math.min(x, 1 - x) * 360 < 15) return `${head}: every seed lands on the same ray, so the head is a single spoke.`;
        return `${head} is nearly a whole turn, so the seeds trail into one arm that curls as it grows.`;
      }
      const last = conv[conv.length - 1];
      const miss = Math.abs(last.k * x - last.h);
      // A family whose arms drift less than 15° across the head reads as spokes.
      const straight = (N / last.k) * miss * 360 < 15;
      if (miss < 1e-6) return `${head} is ${last.h}/${last.k} of a turn, so the seeds stack on ${last.k} straight spokes.`;
      if (conv.length === 1) {
        if (straight) return `${head} is within a hair of ${last.h}/${last.k} of a turn, so the seeds stack on ${last.k} nearly straight spokes.`;
        return `${head} is close to ${last.h}/${last.k} of a turn, so the seeds fall into ${last.k} arms that curl as they grow.`;
      }
      const fib = conv.length >= 3 && conv.every((c) => FIB.includes(c.k)) ? ' (Fibonacci numbers)' : '';
      const spokes = straight ? `, where ${last.k} nearly straight spokes take over` : '';
      return `${head} is not a simple fraction of a turn, so spokes bend into spirals: the continued-fraction convergents of α/360 give the counts ${dens}${fib}, few near the centre and more toward the rim${spokes}.`;
    },

    frame(c: CanvasRenderingContext2D, W: number, H: number, _t: number, dt: number): void {
      if (!(W > 0 && H > 0)) return;
      const reduced = S.reducedMotion;
      lastW = W;
      lay(W);
      ph.advance(m.stepDt(dt, reduced), reduced);
      const st = ph.state();
      const l = layer(bed, W, H);
      if (l.key !== 1) {
        const x = l.x;
        x.fillStyle = tables.PAL.bg;
        x.fillRect(0, 0, W, H);
        const g = x.createRadialGradient(W / 2, H / 2, 0, W / 2, H / 2, 0.5 * W);
        const b = tables.PAL.brassRGB;
        g.addColorStop(0, rgba(b, 0.13));
        g.addColorStop(0.55, rgba(b, 0.05));
        g.addColorStop(1, rgba(b, 0));
        x.fillStyle = g;
        x.fillRect(0, 0, W, H);
        l.key = 1;
      }
      begin(c, W, H, tables.PAL);
      c.drawImage(l.c as CanvasImageSource, 0, 0);
      c.translate(W / 2, H / 2);
      c.rotate(st.rotation);
      c.fillStyle = rgba(tables.PAL.sand, 1);
      c.globalAlpha = 0.92;
      const s = ph.seeds();
      if (st.growth >= 1) {
        if (!grownPath || pathLayouts !== st.layouts) {
          grownPath = new Path2D();
          circles(grownPath, s.x, s.y, s.r, s.n, () => 1);
          pathLayouts = st.layouts;
        }
        c.fill(grownPath);
      } else {
        // The front passes seed n about 3·n/N s after the start; each seed
        // swells to full size over the next 8 % of the seeds.
        const fade = 0.08 * s.n;
        const front = st.growth * (s.n + fade);
        const shown = Math.min(s.n, Math.ceil(front));
        const path = new Path2D();
        circles(path, s.x, s.y, s.r, shown, (i) => Math.min(1, (front - i) / fade));
        c.fill(path);
      }
      c.restore();
    },

    symmetryGrid(): SymGrid {
      // The grid follows the version and tier even before the next frame.
      lay(lastW);
      ph.symmetryGrid(sym.data);
      return sym;
    },

    geometryScale: (): number => 0.14,
  };
}

export const phyllotaxisModule: ViewModule = {
  id: 'phyllotaxis',
  group: 'Mathematical patterns',
  rank: 2,
  label: 'Sunflower',
  badge: "Math · Vogel's model",
  purpose:
    'Frequency ratios become turns in a seed-like spiral.',
  mapping: {
    title: 'Sunflower',
    description:
      "Vogel's model places successive points farther from the center, turning by the fractional part of f₂/f₁. Ratios close to the golden ratio form familiar spiral families.",
    formula: [
      'rₙ ∝ √n · θₙ = nα',
      'α = 2π × fractional part(f₂/f₁)',
    ].join('\n'),
    limits:
      'The point arrangement is a mathematical mapping of the selected pitch pair, not a biological measurement or evidence of a universal growth law.',
  },
  create: createPhyllotaxis,
};
