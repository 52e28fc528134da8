// Puts a section's predicted still on its card: the always-dark plate, the
// heat layer at 55 % and the sand layer over it, both computed by the core
// (views/wave/chladni_still.hpp) and scaled smoothly onto the surface.

export const STILL_G = 100;
const HEAT_OPACITY = 0.55;

/** Side of the still's surface in pixels for a displayed width (0 before layout). */
export function stillSide(displayed: number, pixelRatio: number): number {
  const w = displayed > 0 ? displayed : 140;
  const ratio = Math.min(2, pixelRatio > 0 ? pixelRatio : 1);
  return Math.min(320, Math.max(96, Math.round(w * ratio)));
}

function imageOf(words: Uint32Array, side: number): HTMLCanvasElement {
  const c = document.createElement('canvas');
  c.width = side;
  c.height = side;
  const x = c.getContext('2d')!;
  const img = x.createImageData(side, side);
  new Uint32Array(img.data.buffer).set(words);
  x.putImageData(img, 0, 0);
  return c;
}

/** Draws the layers (none: an empty plate) onto `cv` at `side` pixels. */
export function drawStill(
  cv: HTMLCanvasElement, side: number, layers: { heat: Uint32Array; sand: Uint32Array } | null, bg: string,
): void {
  cv.width = side;
  cv.height = side;
  const x = cv.getContext('2d')!;
  x.fillStyle = bg;
  x.fillRect(0, 0, side, side);
  if (!layers) return;
  const half = Math.round(Math.sqrt(layers.sand.length));
  x.imageSmoothingEnabled = true;
  x.globalAlpha = HEAT_OPACITY;
  // The half-cell inset puts the grid's edge samples (the plate's edges) on the surface's edges.
  x.drawImage(imageOf(layers.heat, STILL_G), 0.5, 0.5, STILL_G - 1, STILL_G - 1, 0, 0, side, side);
  x.globalAlpha = 1;
  x.drawImage(imageOf(layers.sand, half), 0, 0, side, side);
}
