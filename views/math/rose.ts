// Rose mandala ("rose"): the polar rose r = cos(p·θ/q) of the interval's
// ratio, run until it closes (p petals when p·q is odd, 2p when even). One
// petal points at the sounding pitch class (C up, 30° clockwise per
// semitone) and the mandala spins while the interval beats. The core keeps
// the curve, the turn and the spin, and paints it (its line painter) into a
// cached layer, repainted only when the path or the angle moves.

import { bindInk, hexRgb } from '../../binding/ink';
import { bindMath } from '../../binding/math';
import type { View, ViewContext, ViewModule, SymGrid } from '../contract';
import { begin, layer, newLayer, newSymGrid } from './raster';

function createRose(ctx: ViewContext): View {
  const { S, tables, core } = ctx;
  const m = bindMath(ctx.wasm);
  const ro = m.rose();
  // Two layers, each one colour: the sand circle and counter-rose, and the
  // brass rose over them (one-colour masks are the core's cheapest form).
  const L = newLayer();
  const L2 = newLayer();
  const ink = bindInk(ctx.wasm);
  const sandInk = ink.mask();
  const brassInk = ink.mask();
  const brass = hexRgb(tables.PAL.brass);
  const sand = tables.PAL.sand;
  const sym: SymGrid = newSymGrid();
  let builtVersion = NaN;
  let pathValid = false;
  let pathW = NaN;
  let pathBuilds = 0;

  function build(): void {
    if (S.version === builtVersion) return;
    builtVersion = S.version;
    const r = S.ratio;
    const changed = r && r.p > 0 && r.q > 0 ? ro.build(r.p, r.q, NaN) : ro.build(0, 0, m.fold(S.f1, S.f2));
    if (changed) pathValid = false;
  }

  function pitchClass(): number {
    const first = S.pcs[0];
    const pc = first ? first.pc : S.rootMidi % 12;
    return Number.isFinite(pc) ? pc : 0;
  }

  /** Petals of the minor second as the lab labels it. */
  function minorSecondPetals(): number {
    let p = 16, q = 15;
    if (!(S.source === 'tones' && S.tuning === 'just')) {
      const r = core.simplestRatio(Math.pow(2, 1 / 12));
      if (!r) return 32;
      p = r.p;
      q = r.q;
    }
    return (p * q) % 2 === 1 ? p : 2 * p;
  }

  return {
    caption(): string {
      build();
      const { p, q, petals: P, odd, fallback } = ro.state();
      if (!(p > 0)) return '';
      const eq = q > 1 ? `cos(${p}θ/${q})` : p > 1 ? `cos ${p}θ` : 'cos θ';
      const span = odd ? (q > 1 ? `${q}π` : 'π') : `${2 * q}π`;
      const source = fallback
        ? `No simple ratio lies within ±20 cents, so the nearest fraction with terms up to 32, ${p}/${q}, gives r = ${eq}`
        : `The ratio ${p} : ${q} gives the rose r = ${eq}`;
      const reason = P <= 6
        ? `Simple ratios close quickly into few petals; a minor 2nd needs ${minorSecondPetals()}.`
        : P >= 16
          ? 'A complex ratio needs many turns to close, so the petals crowd into a dense disc.'
          : 'The more complex the ratio, the longer the curve runs before it closes, and the more petals it draws.';
      return `${source}: ${p} × ${q} = ${p * q} is ${odd ? 'odd' : 'even'}, so it closes after θ = ${span} with ${P} petal${P === 1 ? '' : 's'}${P === 1 ? ', a circle through the centre' : ''}. ${reason}`;
    },

    frame(c: CanvasRenderingContext2D, W: number, H: number, _t: number, dt: number): void {
      if (!(W > 0 && H > 0)) return;
      const reduced = S.reducedMotion;
      const h = m.stepDt(dt, reduced);
      build();
      if (!pathValid || pathW !== W) {
        pathValid = true;
        pathW = W;
        pathBuilds++;
      }
      ro.step(pitchClass(), m.beatRate(S.beatHz), h, reduced);
      const st = ro.state();
      const key = pathBuilds * 100000 + Math.floor(st.angle * 10000 + 0.5);
      const l = layer(L, W, H);
      const l2 = layer(L2, W, H);
      if (l.key !== key || l2.key !== key) {
        const k = 0.44 * W;
        const turn = (a: number) => [k * Math.cos(a), k * Math.sin(a), -k * Math.sin(a), k * Math.cos(a), W / 2, H / 2] as const;
        sandInk.begin(W, H, sand);
        sandInk.ring(W / 2, H / 2, k, 1, 0.24);
        brassInk.begin(W, H, brass);
        const pts = ro.points();
        // The counter-rose, half a petal round, sits between the petals.
        sandInk.stroke(pts, { width: 1, alpha: 0.34, closed: true, map: turn(st.angle + Math.PI / st.petals) });
        brassInk.stroke(pts, { width: (1.4 * W) / 600, alpha: 0.9, closed: true, map: turn(st.angle) });
        sandInk.put(l.x);
        brassInk.put(l2.x);
        l.key = key;
        l2.key = key;
      }
      begin(c, W, H, tables.PAL);
      c.drawImage(l.c as CanvasImageSource, 0, 0);
      c.drawImage(l2.c as CanvasImageSource, 0, 0);
      c.restore();
    },

    symmetryGrid(): SymGrid {
      build();
      ro.symmetryGrid(sym.data);
      return sym;
    },

    geometryScale: (): number => 0.14,
  };
}

export const roseModule: ViewModule = {
  id: 'rose',
  group: 'Mathematical patterns',
  rank: 3,
  label: 'Rose mandala',
  badge: 'Math · exact ratio',
  purpose:
    'Simple frequency ratios become repeating petal curves.',
  mapping: {
    title: 'Rose mandala',
    description:
      'A nearby fraction p:q of the pitch ratio chooses the polar rose r = cos(pθ/q). The curve runs far enough to close; parity determines its petal count.',
    formula: [
      'r = cos(pθ/q) · x = r cos θ · y = r sin θ',
      'petals = p if p × q is odd, otherwise 2p',
    ].join('\n'),
    limits:
      'When no simple ratio passes the search tolerance, the view uses a nearby fraction with terms up to 32. The petals are an imposed mathematical construction.',
  },
  create: createRose,
};
