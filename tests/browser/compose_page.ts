// Inside Chromium for compose.test.mjs: the views whose pictures the module
// composes, drawn by the view onto one canvas while the same frame is drawn
// onto a second canvas the way the canvas itself used to draw it (the
// kernel's layers stretched by drawImage, the seeds filled as one path, the
// terrain's ridges filled and stroked by the canvas). Returns how far apart
// the two pictures are.
import { createAppContext } from '../../app/context';
import type { AudioFeatures, State } from '../../base/state';
import { bindChladni } from '../../binding/chladni';
import { bindGarden } from '../../binding/garden';
import { loadCore } from '../../binding/core';
import { bindMath } from '../../binding/math';
import { bindSpectrum } from '../../binding/spectrum';
import { bindTuring } from '../../binding/turing';
import { bindWater } from '../../binding/water';
import type { View } from '../../views/contract';
import { VIEW_MODULES } from '../../views/index';
import { logAxis, bandColor, liveBandsOf } from '../../views/measure/bands';

export interface Diff {
  /** Mean absolute difference per channel, 0..255. */
  mean: number;
  /** Share of pixels whose largest channel difference exceeds 24. */
  far: number;
  /** Share of pixels that are not the background in the reference (the picture is not empty). */
  inked: number;
}

const canvas = (w: number, h: number): HTMLCanvasElement => Object.assign(document.createElement('canvas'), { width: w, height: h });

function surface(u32: Uint32Array, w: number, h: number): HTMLCanvasElement {
  const c = canvas(w, h);
  const img = new ImageData(new Uint8ClampedArray(u32.buffer, u32.byteOffset, w * h * 4), w, h);
  c.getContext('2d')!.putImageData(img, 0, 0);
  return c;
}

function diff(a: HTMLCanvasElement, b: HTMLCanvasElement): Diff {
  const A = a.getContext('2d')!.getImageData(0, 0, a.width, a.height).data;
  const B = b.getContext('2d')!.getImageData(0, 0, b.width, b.height).data;
  let sum = 0, far = 0, inked = 0;
  for (let i = 0; i < A.length; i += 4) {
    let most = 0;
    for (let k = 0; k < 3; k++) {
      const d = Math.abs(A[i + k] - B[i + k]);
      sum += d;
      most = Math.max(most, d);
    }
    if (most > 24) far++;
    if (Math.abs(B[i] - 11) + Math.abs(B[i + 1] - 15) + Math.abs(B[i + 2] - 23) > 24) inked++;
  }
  const n = A.length / 4;
  return { mean: sum / (3 * n), far: far / n, inked: inked / n };
}

async function compose(wasm: Uint8Array, id: string, W: number, H: number): Promise<Diff> {
  const app = createAppContext(await loadCore(wasm));
  const S = app.store.S as State;
  const c = app.core;
  const f1 = c.midiHz(60, 440);
  const f2 = c.intervalHz(f1, 'm2', 'tet');
  S.f1 = f1;
  S.f2 = f2;
  S.peaks = c.mergePeaks([...c.tonePartials(f1, 'harm'), ...c.tonePartials(f2, 'harm')]);
  S.ratio = c.simplestRatio(f2 / f1);
  S.beatHz = S.ratio ? Math.abs(S.ratio.q * f2 - S.ratio.p * f1) : 0;
  S.pcs = [{ pc: 0, w: 1 }];
  S.harmony = 40;
  S.playing = true;
  S.version += 1;
  S.tier = 2;
  const features = app.vibe.analyticFeatures(S.peaks, { gain: 0.12 }) as AudioFeatures;
  const module = VIEW_MODULES.find((m) => m.id === id)!;
  const view: View = module.create!(app);
  view.onEnter?.();
  const shown = canvas(W, H);
  const was = canvas(W, H);
  const x = was.getContext('2d')!;
  const PAL = app.tables.PAL;
  const bg = () => {
    x.setTransform(1, 0, 0, 1, 0, 0);
    x.globalAlpha = 1;
    x.fillStyle = PAL.bg;
    x.fillRect(0, 0, W, H);
  };

  // The same inputs drive a second kernel where the view's own is private.
  const m = bindMath(app.wasm);
  const ph = m.phyllotaxis();
  const sp = bindSpectrum(app.wasm);
  const history = sp.bandHistory();
  const liveBands = liveBandsOf(app, sp);
  const FRAMES = 90;
  for (let i = 0; i < FRAMES; i++) {
    const t = i / 30;
    S.audioTime = t;
    if (i % 2 === 0) {
      S.audioFeatures = { ...features, rmsDb: features.rmsDb - (i % 7) };
      S.audioRevision += 1;
    }
    view.frame!(shown.getContext('2d')!, W, H, t, 1 / 30);
    if (id === 'phyllotaxis') {
      ph.layout(S.version, S.tier, W, m.fold(S.f1, S.f2), false);
      ph.advance(m.stepDt(1 / 30, false), false);
    }
    if (id === 'terrain') history.push(liveBands(), t, `${S.source}:0`, S.audioRevision);
  }

  if (id === 'chladni') {
    const plate = bindChladni(app.wasm);
    const G = plate.side();
    const half = Math.min(W, H) > 600;
    const sw = half ? Math.round(W / 2) : W, sh = half ? Math.round(H / 2) : H;
    const heat = new Uint32Array(G * G), sand = new Uint32Array(sw * sh);
    plate.copyHeat(heat);
    plate.copySand(sand);
    bg();
    x.globalAlpha = 0.55;
    x.drawImage(surface(heat, G, G), 0.5, 0.5, G - 1, G - 1, 0, 0, W, H);
    x.globalAlpha = 1;
    x.imageSmoothingEnabled = false;
    x.drawImage(surface(sand, sw, sh), 0, 0, W, H);
  } else if (id === 'turing') {
    const g = bindTuring(app.wasm);
    const G = g.side();
    const px = new Uint32Array(G * G);
    g.copyPixels(px);
    bg();
    x.imageSmoothingQuality = 'high';
    x.drawImage(surface(px, G, G), 0, 0, W, H);
  } else if (id === 'water') {
    const wa = bindWater(app.wasm);
    const G = wa.side();
    const px = new Uint32Array(G * G);
    wa.copyPixels(px);
    bg();
    const d = Math.min(W, H);
    const R = 0.47 * d;
    x.drawImage(surface(px, G, G), W / 2 - R, H / 2 - R, 2 * R, 2 * R);
    const lw = Math.max(1, d / 450);
    x.globalAlpha = 0.35;
    x.strokeStyle = PAL.brass;
    x.lineWidth = lw;
    x.beginPath();
    x.arc(W / 2, H / 2, R + lw / 2, 0, 2 * Math.PI);
    x.stroke();
  } else if (id === 'phyllotaxis') {
    bg();
    const g = x.createRadialGradient(W / 2, H / 2, 0, W / 2, H / 2, 0.5 * W);
    const b = PAL.brassRGB;
    g.addColorStop(0, `rgba(${b[0]},${b[1]},${b[2]},0.13)`);
    g.addColorStop(0.55, `rgba(${b[0]},${b[1]},${b[2]},0.05)`);
    g.addColorStop(1, `rgba(${b[0]},${b[1]},${b[2]},0)`);
    x.fillStyle = g;
    x.fillRect(0, 0, W, H);
    const st = ph.state();
    const s = ph.seeds();
    x.translate(W / 2, H / 2);
    x.rotate(st.rotation);
    x.fillStyle = `rgba(${PAL.sand[0]},${PAL.sand[1]},${PAL.sand[2]},1)`;
    x.globalAlpha = 0.92;
    const path = new Path2D();
    for (let i = 0; i < s.n; i++) {
      path.moveTo(s.x[i] + s.r[i], s.y[i]);
      path.arc(s.x[i], s.y[i], s.r[i], 0, 2 * Math.PI);
    }
    x.fill(path);
  } else if (id === 'resonance') {
    // The 2D path (no GPU context here): the kernel's image stretched with
    // the canvas's cheap bilinear filter.
    const g = bindGarden(app.wasm);
    const N = g.imageSide();
    const px = new Uint32Array(N * N);
    g.copyPixels(px);
    bg();
    const side = Math.round(0.96 * Math.min(W, H));
    x.imageSmoothingEnabled = true;
    x.imageSmoothingQuality = 'low';
    x.drawImage(surface(px, N, N), Math.round((W - side) / 2), Math.round((H - side) / 2), side, side);
  } else if (id === 'terrain') {
    // The grid and ridges only: the labels are drawn by the canvas either way.
    bg();
    const D = Math.min(W, H);
    const left = 0.085 * W, front = 0.79 * H, width = 0.72 * W, skew = 0.115 * W, rise = 0.41 * H;
    const height = 0.235 * D;
    const px = (u: number, z: number) => left + u * width + z * skew;
    const py = (z: number, y: number) => front - z * rise - y * height;
    const lines = [20, 100, 1000, 10000, 20000];
    x.lineWidth = Math.max(0.65, D / 950);
    x.strokeStyle = 'rgba(134,164,189,0.10)';
    x.beginPath();
    for (const z of [0, 0.2, 0.4, 0.6, 0.8, 1]) {
      x.moveTo(px(0, z), py(z, 0));
      x.lineTo(px(1, z), py(z, 0));
    }
    for (const f of lines) {
      x.moveTo(px(logAxis(f), 0), py(0, 0));
      x.lineTo(px(logAxis(f), 1), py(1, 0));
    }
    x.stroke();
    const rows = history.rows();
    const n = rows.count;
    const seconds = history.state().seconds;
    const time = S.audioTime;
    const ridge = Math.max(0.75, D / 750);
    for (let r = 0; r < rows.size; r++) {
      const z = Math.min(1, Math.max(0, (time - rows.times[r]) / seconds));
      const fade = 0.28 + 0.72 * (1 - z);
      const bright = (0.32 + 0.68 * rows.levels[r]) * fade;
      const base = r * n;
      x.beginPath();
      x.moveTo(px(0, z), py(z, 0));
      for (let j = 0; j < n; j++) x.lineTo(px(j / (n - 1), z), py(z, rows.heights[base + j]));
      x.lineTo(px(1, z), py(z, 0));
      x.closePath();
      const g = x.createLinearGradient(0, py(z, 1), 0, py(z, 0));
      g.addColorStop(0, `rgba(46,93,111,${0.36 * bright})`);
      g.addColorStop(1, 'rgba(11,15,23,0.94)');
      x.fillStyle = g;
      x.fill();
      x.lineWidth = r === rows.size - 1 ? 1.5 * ridge : ridge;
      for (let s = 0; s < 3; s++) {
        const j0 = Math.floor((s * (n - 1)) / 3), j1 = Math.floor(((s + 1) * (n - 1)) / 3);
        x.beginPath();
        for (let j = j0; j <= j1; j++) {
          const X = px(j / (n - 1), z), Y = py(z, rows.heights[base + j]);
          if (j === j0) x.moveTo(X, Y);
          else x.lineTo(X, Y);
        }
        x.strokeStyle = bandColor(s / 2, 0.9 * bright);
        x.stroke();
      }
    }
    // Compare above the labels, and leave out the title line over the ridges.
    const cut = (cv: HTMLCanvasElement) => {
      const k = cv.getContext('2d')!;
      k.setTransform(1, 0, 0, 1, 0, 0);
      k.globalAlpha = 1;
      k.fillStyle = '#000';
      k.fillRect(0, Math.floor(front + 2), W, H);
      k.fillRect(0, 0.2 * H, W, 0.05 * H);
    };
    cut(shown);
    cut(was);
  }
  return diff(shown, was);
}

(window as unknown as { compose: typeof compose }).compose = compose;
