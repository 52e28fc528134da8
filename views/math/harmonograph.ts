// Harmonograph ("harmonograph"): the interval's simple ratio p : q drawn as
// the figure of two damped pendulums at right angles. An exact ratio holds a
// closed figure still at its most open pose; a detuned interval rolls it
// once per acoustic beat (capped at 6 Hz, with faint blur copies above).
// The curve samples, the roll and the symmetry grid come from the core; the
// figure is painted (by the core's line painter) into a cached layer only
// when the quantised roll or the build changes, so a still figure costs one
// image copy.

import { bindInk, hexRgb } from '../../binding/ink';
import { bindMath } from '../../binding/math';
import type { View, ViewContext, ViewModule, SymGrid } from '../contract';
import { begin, centsTxt, hzTxt, layer, newLayer, newSymGrid, TAU } from './raster';

function createHarmonograph(ctx: ViewContext): View {
  const { S, tables } = ctx;
  const m = bindMath(ctx.wasm);
  const hg = m.harmonograph();
  const L = newLayer();
  const ink = bindInk(ctx.wasm).mask();
  const brass = hexRgb(tables.PAL.brass);
  const sym: SymGrid = newSymGrid();
  let builtVersion = NaN;

  function build(): void {
    if (S.version === builtVersion) return;
    builtVersion = S.version;
    const r = S.ratio;
    if (r && r.p > 0 && r.q > 0) hg.build(r.p, r.q, NaN);
    else hg.build(0, 0, m.fold(S.f1, S.f2));
  }

  /** The subject of the deviation sentence. */
  function subject(): string {
    if (S.source !== 'tones') return 'The two strongest pitches are';
    if (S.tuning === 'scale' && S.scale) return `Degree ${S.degree} of ${S.scale.name} is`;
    const iv = tables.INTERVALS.find((i) => i.id === S.intervalId);
    if (!iv) return 'The interval is';
    const name = iv.name.toLowerCase();
    if (iv.just === null) return `The ${name} is`;
    return `In ${S.tuning === 'just' ? 'just tuning' : '12-TET'} the ${name} is`;
  }

  return {
    caption(): string {
      const R = S.ratio;
      if (!R || !(R.p > 0 && R.q > 0)) {
        return `No simple ratio lies within ±20 cents of ${m.fold(S.f1, S.f2).toFixed(4)}, so the two pendulums never fall into step and the figure never closes.`;
      }
      const pq = `${R.p} : ${R.q}`;
      const head = `Two pendulums tuned ${pq} trace a closed figure.`;
      const b = S.beatHz;
      if (!(b > 0.001)) return `${head} The ratio is exact, so nothing beats and the figure holds still.`;
      const deviation = `${subject()} ${centsTxt(R.c)} cents ${R.c < 0 ? 'narrower' : 'wider'} than ${pq}`;
      if (b > 6) {
        return `${head} ${deviation}, so it beats faster than the eye can follow (${hzTxt(b)} Hz): the roll is capped at 6 Hz and faint copies show the blur.`;
      }
      return `${head} ${deviation}, so the figure rolls once per beat (${hzTxt(b)} Hz).`;
    },

    frame(c: CanvasRenderingContext2D, W: number, H: number, _t: number, dt: number): void {
      if (!(W > 0 && H > 0)) return;
      build();
      const reduced = S.reducedMotion;
      hg.step(m.beatRate(S.beatHz), m.stepDt(dt, reduced), reduced);
      const st = hg.state();
      const l = layer(L, W, H);
      if (l.key !== st.key) {
        // Opaque here; the copy below applies the curve's opacity 0.85.
        ink.begin(W, H, brass);
        ink.stroke(hg.points(st.drawPhase, W, H), { width: (1.2 * W) / 600, alpha: 1 });
        ink.put(l.x);
        l.key = st.key;
      }
      begin(c, W, H, tables.PAL);
      if (S.beatHz > 6) {
        // Three copies a quarter of a beat apart suggest the blur of a roll
        // too fast to follow. One-pixel lines are the canvas's cheap case,
        // and whole strokes keep each copy's own crossings from doubling up.
        c.strokeStyle = tables.PAL.brass;
        c.lineWidth = 1;
        c.lineJoin = 'round';
        c.globalAlpha = 0.28;
        for (let k = 1; k <= 3; k++) {
          const pts = hg.points(st.restPhase + st.roll + (k * TAU) / (4 * st.repeat), W, H);
          c.beginPath();
          c.moveTo(pts[0], pts[1]);
          for (let i = 2; i < pts.length; i += 2) c.lineTo(pts[i], pts[i + 1]);
          c.stroke();
        }
      }
      c.globalAlpha = 0.85;
      c.drawImage(l.c as CanvasImageSource, 0, 0);
      c.restore();
    },

    symmetryGrid(): SymGrid {
      build();
      hg.symmetryGrid(sym.data);
      return sym;
    },

    geometryScale: (): number => 0.14,
  };
}

export const harmonographModule: ViewModule = {
  id: 'harmonograph',
  group: 'Mathematical patterns',
  rank: 1,
  label: 'Harmonograph',
  badge: 'Math · exact ratio',
  purpose:
    'Compare two pitches as a pendulum-like curve.',
  mapping: {
    title: 'Harmonograph',
    description:
      'The two pitches choose a nearby simple ratio p:q. That ratio produces the closed base curve; detuning sets its phase drift. Faster drift is capped for legibility.',
    formula: [
      'x = sin(qt + δ) · y = sin(pt)',
      'phase drift follows |qf₂ − pf₁|, capped at 6 Hz',
    ].join('\n'),
    limits:
      'This drawing emphasizes the estimated pitch pair and ratio rather than the full waveform. The visible speed is adjusted; there are no measured pendulums.',
  },
  create: createHarmonograph,
};
