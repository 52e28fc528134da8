// Typed facade over the line painter in core.wasm (binding/ink_abi.cpp):
// an opaque picture the line-drawn views paint with strokes, rings, discs
// and glows, or a one-colour mask of strokes on transparency; either is put
// onto a canvas in one pixel copy.

import type { WasmCore } from './loader';

interface InkAbi {
  ink_new(): number;
  ink_free(p: number): void;
  ink_begin(p: number, w: number, h: number, r: number, g: number, b: number): void;
  ink_stroke(p: number, pts: number, n: number, a: number, b: number, c: number, d: number, e: number, f: number,
    width: number, r: number, g: number, bl: number, alpha: number, closed: number): void;
  ink_ring(p: number, cx: number, cy: number, radius: number, width: number, r: number, g: number, b: number, alpha: number): void;
  ink_disc(p: number, cx: number, cy: number, radius: number, r: number, g: number, b: number, alpha: number): void;
  ink_discs(p: number, xs: number, ys: number, rs: number, n: number, a: number, b: number, c: number, d: number, e: number, f: number,
    r: number, g: number, bl: number, alpha: number): void;
  ink_fill_under(p: number, pts: number, n: number, base: number, g0: number, r0: number, gr0: number, b0: number, a0: number,
    g1: number, r1: number, gr1: number, b1: number, a1: number): void;
  ink_glow(p: number, cx: number, cy: number, radius: number, r: number, g: number, b: number, alpha: number): void;
  ink_image(p: number, src: number, iw: number, ih: number, sx: number, sy: number, sw: number, sh: number,
    dx: number, dy: number, dw: number, dh: number, alpha: number, smooth: number): void;
  ink_pixels(p: number): number;
  ink_mask_new(): number;
  ink_mask_free(m: number): void;
  ink_mask_begin(m: number, w: number, h: number, r: number, g: number, b: number): void;
  ink_mask_stroke(m: number, pts: number, n: number, a: number, b: number, c: number, d: number, e: number, f: number,
    width: number, alpha: number, closed: number): void;
  ink_mask_ring(m: number, cx: number, cy: number, radius: number, width: number, alpha: number): void;
  ink_mask_disc(m: number, cx: number, cy: number, radius: number, alpha: number): void;
  ink_mask_pixels(m: number): number;
}

export type InkRgb = readonly [number, number, number] | readonly number[];
/** Canvas-style affine map (a, b, c, d, e, f): x' = a·x + c·y + e, y' = b·x + d·y + f. */
export type InkAffine = readonly [number, number, number, number, number, number];

export interface InkStroke {
  width: number;
  rgb: InkRgb;
  alpha: number;
  closed?: boolean;
  /** Maps the points to pixels; identity when absent. */
  map?: InkAffine;
  /** Only points from..to (inclusive); the whole list when absent. */
  from?: number;
  to?: number;
}

type Ctx2D = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

const IDENTITY: InkAffine = [1, 0, 0, 1, 0, 0];

/** "#rrggbb" as a channel triple. */
export function hexRgb(hex: string): [number, number, number] {
  const v = parseInt(hex.replace('#', ''), 16);
  return [(v >> 16) & 255, (v >> 8) & 255, v & 255];
}

export function bindInk(w: WasmCore) {
  const abi = w.exports as unknown as InkAbi;

  /**
   * The stroke's points as a pointer and a count. Points that already live
   * in the module's memory (the kernels' point buffers) are read in place.
   */
  function points(pts: Float32Array, s: Pick<InkStroke, 'from' | 'to'>): [number, number] {
    const from = Math.max(0, s.from ?? 0);
    const to = Math.min((pts.length >> 1) - 1, s.to ?? Infinity);
    const n = to - from + 1;
    if (n < 1) return [0, 0];
    if (pts.buffer === w.u8.buffer) return [pts.byteOffset + from * 8, n];
    const ptr = w.scratch('ink-pts', n * 8);
    w.put(ptr, pts.subarray(2 * from, 2 * from + 2 * n));
    return [ptr, n];
  }

  /** Puts W × H pixels at `at` in module memory onto a canvas at (0, 0). */
  function putter() {
    let image: ImageData | null = null;
    return (x: Ctx2D, at: number, W: number, H: number): void => {
      if (typeof ImageData === 'function') {
        // A view of module memory: no copy on the way to the canvas. It is
        // made afresh because growing memory detaches the old one.
        x.putImageData(new ImageData(new Uint8ClampedArray(w.u8.buffer as ArrayBuffer, at, W * H * 4), W, H), 0, 0);
        return;
      }
      if (!image || image.width !== W || image.height !== H) image = x.createImageData(W, H);
      image.data.set(w.u8.subarray(at, at + W * H * 4));
      x.putImageData(image, 0, 0);
    };
  }

  return {
    /** A one-colour mask: shapes on transparency, merged by their largest opacity. */
    mask() {
      const m = abi.ink_mask_new();
      const put = putter();
      let W = 0, H = 0;
      return {
        begin(width: number, height: number, rgb: InkRgb): void {
          W = Math.max(1, Math.floor(width));
          H = Math.max(1, Math.floor(height));
          abi.ink_mask_begin(m, W, H, rgb[0], rgb[1], rgb[2]);
        },
        stroke(pts: Float32Array, s: Omit<InkStroke, 'rgb'>): void {
          const [ptr, n] = points(pts, s);
          if (n < 1) return;
          const t = s.map ?? IDENTITY;
          abi.ink_mask_stroke(m, ptr, n, t[0], t[1], t[2], t[3], t[4], t[5], s.width, s.alpha, s.closed ? 1 : 0);
        },
        ring(cx: number, cy: number, r: number, width: number, alpha: number): void {
          abi.ink_mask_ring(m, cx, cy, r, width, alpha);
        },
        disc(cx: number, cy: number, r: number, alpha: number): void {
          abi.ink_mask_disc(m, cx, cy, r, alpha);
        },
        /** Copies the mask onto `x` at (0, 0), replacing what was there. */
        put: (x: Ctx2D): void => put(x, abi.ink_mask_pixels(m), W, H),
        free: (): void => abi.ink_mask_free(m),
      };
    },

    picture() {
      const p = abi.ink_new();
      const put = putter();
      let W = 0, H = 0;
      return {
        /** Sizes the picture to W × H and fills it with `bg`. */
        begin(width: number, height: number, bg: InkRgb): void {
          W = Math.max(1, Math.floor(width));
          H = Math.max(1, Math.floor(height));
          abi.ink_begin(p, W, H, bg[0], bg[1], bg[2]);
        },
        /** One stroke through interleaved points. */
        stroke(pts: Float32Array, s: InkStroke): void {
          const [ptr, n] = points(pts, s);
          if (n < 1) return;
          const m = s.map ?? IDENTITY;
          abi.ink_stroke(p, ptr, n, m[0], m[1], m[2], m[3], m[4], m[5], s.width, s.rgb[0], s.rgb[1], s.rgb[2], s.alpha, s.closed ? 1 : 0);
        },
        ring(cx: number, cy: number, r: number, width: number, rgb: InkRgb, alpha: number): void {
          abi.ink_ring(p, cx, cy, r, width, rgb[0], rgb[1], rgb[2], alpha);
        },
        disc(cx: number, cy: number, r: number, rgb: InkRgb, alpha: number): void {
          abi.ink_disc(p, cx, cy, r, rgb[0], rgb[1], rgb[2], alpha);
        },
        /** n filled circles as one shape; the arrays are read in place when they live in module memory. */
        discs(x: Float32Array, y: Float32Array, r: Float32Array, n: number, rgb: InkRgb, alpha: number, map: InkAffine = IDENTITY): void {
          n = Math.min(n, x.length, y.length, r.length);
          if (n < 1) return;
          const at = (a: Float32Array, name: string): number => {
            if (a.buffer === w.u8.buffer) return a.byteOffset;
            const ptr = w.scratch(name, n * 4);
            w.put(ptr, a.subarray(0, n));
            return ptr;
          };
          const xs = at(x, 'ink-xs'), ys = at(y, 'ink-ys'), rs = at(r, 'ink-rs');
          abi.ink_discs(p, xs, ys, rs, n, map[0], map[1], map[2], map[3], map[4], map[5], rgb[0], rgb[1], rgb[2], alpha);
        },
        /**
         * Fills between the line through `pts` (x rising) and the level y =
         * `base` below it with a vertical gradient: `top` [y, rgb, alpha] to
         * `bottom` [y, rgb, alpha].
         */
        fillUnder(pts: Float32Array, base: number, top: readonly [number, InkRgb, number], bottom: readonly [number, InkRgb, number]): void {
          const [ptr, n] = points(pts, {});
          if (n < 2) return;
          const [g0, c0, a0] = top, [g1, c1, a1] = bottom;
          abi.ink_fill_under(p, ptr, n, base, g0, c0[0], c0[1], c0[2], a0, g1, c1[0], c1[1], c1[2], a1);
        },
        glow(cx: number, cy: number, r: number, rgb: InkRgb, alpha: number): void {
          abi.ink_glow(p, cx, cy, r, rgb[0], rgb[1], rgb[2], alpha);
        },
        /**
         * Stretches an image that lives in module memory (`at`, iw × ih RGBA
         * words) over the picture, like a canvas's drawImage: the source
         * region `src` [x, y, w, h] (the whole image when absent) onto the
         * rectangle `dst` at opacity `alpha`, smoothly or pixel for pixel.
         */
        image(at: number, iw: number, ih: number, dst: readonly number[], o: { src?: readonly number[]; alpha?: number; smooth?: boolean } = {}): void {
          const s = o.src ?? [0, 0, iw, ih];
          abi.ink_image(p, at, iw, ih, s[0], s[1], s[2], s[3], dst[0], dst[1], dst[2], dst[3], o.alpha ?? 1, o.smooth === false ? 0 : 1);
        },
        /** Copies the picture onto `x` at (0, 0), replacing what was there. */
        put: (x: Ctx2D): void => put(x, abi.ink_pixels(p), W, H),
        free: (): void => abi.ink_free(p),
      };
    },
  };
}

export type InkPicture = ReturnType<ReturnType<typeof bindInk>['picture']>;
export type InkMask = ReturnType<ReturnType<typeof bindInk>['mask']>;
