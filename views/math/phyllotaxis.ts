// Sunflower ("phyllotaxis"): Vogel's seed head for the folded pitch ratio.
// Seed n sits at radius ∝ √n and angle n·α, α = 360° × frac(f2/f1): simple
// ratios stack on straight spokes, near-simple ones curl into arms, and the
// golden ratio packs into Fibonacci spirals. The core lays the seeds out
// and keeps growth and rotation; its painter inks the seeds as one shape over
// the halo, and the canvas takes the finished picture in one copy.

import { bindInk, hexRgb } from '../../binding/ink';
import { bindMath } from '../../binding/math';
import type { View, ViewContext, ViewModule, SymGrid } from '../contract';
import { FIB, newSymGrid } from './raster';

/**
 * The stage's background under a warm halo round its centre (brass at 0.13
 * opacity, 0.05 at 55 % of half the width, none from half the width on), as
 * W × H RGBA words.
 */
export function sunflowerBed(W: number, H: number, bg: readonly number[], brass: readonly number[]): Uint32Array {
  const out = new Uint32Array(W * H);
  const R = 0.5 * W;
  for (let y = 0; y < H; y++) {
    const dy = y + 0.5 - H / 2;
    for (let x = 0; x < W; x++) {
      const dx = x + 0.5 - W / 2;
      const t = Math.sqrt(dx * dx + dy * dy) / R;
      const a = t >= 1 ? 0 : t <= 0.55 ? 0.13 - (0.08 * t) / 0.55 : (0.05 * (1 - t)) / 0.45;
      const ch = (k: number) => Math.round(bg[k] + (brass[k] - bg[k]) * a);
      out[y * W + x] = (ch(0) | ch(1) << 8 | ch(2) << 16 | 255 << 24) >>> 0;
    }
  }
  return out;
}

function createPhyllotaxis(ctx: ViewContext): View {
  const { S, tables } = ctx;
  const m = bindMath(ctx.wasm);
  const ph = m.phyllotaxis();
  const sym: SymGrid = newSymGrid();
  const picture = bindInk(ctx.wasm).picture();
  const bg = hexRgb(tables.PAL.bg);
  const sand = tables.PAL.sand;
  // The background and its warm halo, made once per size: a gradient over
  // the whole stage is costly to compute every frame.
  let bedW = 0, bedH = 0;
  let grownR: Float32Array = new Float32Array(0);
  let lastW = 600;

  const tier = (): number => Math.min(3, Math.max(0, Math.trunc(S.tier) || 0));
  const lay = (W: number): void => ph.layout(S.version, tier(), W, m.fold(S.f1, S.f2), S.source !== 'tones');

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
      const w = Math.max(1, Math.floor(W)), h = Math.max(1, Math.floor(H));
      const bedAt = ctx.wasm.scratch('sunflower-bed', w * h * 4);
      if (bedW !== w || bedH !== h) {
        ctx.wasm.put(bedAt, sunflowerBed(w, h, bg, tables.PAL.brassRGB));
        bedW = w;
        bedH = h;
      }
      picture.begin(w, h, bg);
      picture.image(bedAt, w, h, [0, 0, w, h], { smooth: false });
      const s = ph.seeds();
      const cos = Math.cos(st.rotation), sin = Math.sin(st.rotation);
      const turn = [cos, sin, -sin, cos, W / 2, H / 2] as const;
      let r = s.r;
      let n = s.n;
      if (st.growth < 1) {
        // The front passes seed n about 3·n/N s after the start; each seed
        // swells to full size over the next 8 % of the seeds.
        const fade = 0.08 * s.n;
        const front = st.growth * (s.n + fade);
        n = Math.min(s.n, Math.ceil(front));
        if (grownR.length < n) grownR = new Float32Array(s.n);
        for (let i = 0; i < n; i++) grownR[i] = s.r[i] * Math.min(1, (front - i) / fade);
        r = grownR;
      }
      picture.discs(s.x, s.y, r, n, sand, 0.92, turn);
      picture.put(c);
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
