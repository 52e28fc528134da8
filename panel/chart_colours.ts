// The charts' colours: the page's style tokens (read once per theme) and
// the spectrogram's colour table built from them.

export interface ChartColours {
  ink: string;
  muted: string;
  line: string;
  accent: string;
  bad: string;
  surface: string;
  font: string;
  /** The surface is dark: luminance below 0.4. */
  dark: boolean;
  /** Spectrogram stops: the surface colour, then the theme's ramp. */
  ramp: string[];
}

const FALLBACK = {
  ink: '#141a26', muted: '#586172', line: '#d3d8e1', accent: '#8a6510', bad: '#b0373a', surface: '#f8f9fb',
  font: 'system-ui, sans-serif',
};

export const RAMP_DARK = ['#1d5068', '#2f7896', '#5fb3cf', '#a5d8ea', '#e3f4fa'];
const RAMP_LIGHT = ['#9fd0e2', '#5fb3cf', '#2f8fb0', '#1d6a86', '#124a5f', '#0b2f3d'];

/** [r, g, b] of a #rgb, #rrggbb or rgb()/rgba() colour; null for anything else. */
export function rgbOf(colour: string): [number, number, number] | null {
  const c = colour.trim();
  let m = /^#([0-9a-f]{3})$/i.exec(c);
  if (m) return [0, 1, 2].map((i) => parseInt(m![1][i] + m![1][i], 16)) as [number, number, number];
  m = /^#([0-9a-f]{6})([0-9a-f]{2})?$/i.exec(c);
  if (m) return [0, 2, 4].map((i) => parseInt(m![1].slice(i, i + 2), 16)) as [number, number, number];
  m = /^rgba?\(\s*([\d.]+)[\s,]+([\d.]+)[\s,]+([\d.]+)/i.exec(c);
  if (m) return [Number(m[1]), Number(m[2]), Number(m[3])];
  return null;
}

/** Relative luminance by the Rec. 709 weights, 0..1. */
export function luminance(rgb: readonly number[]): number {
  return (0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2]) / 255;
}

/** The tokens as the page's style defines them, with the fallbacks for any it lacks. */
export function readColours(root: Element = document.documentElement): ChartColours {
  const style = getComputedStyle(root);
  const token = (name: keyof typeof FALLBACK): string => {
    const v = style.getPropertyValue(`--${name}`).trim();
    return v && rgbOf(v) ? v : FALLBACK[name];
  };
  const bodyFont = document.body ? getComputedStyle(document.body).fontFamily : '';
  const surface = token('surface');
  const dark = luminance(rgbOf(surface)!) < 0.4;
  return {
    ink: token('ink'), muted: token('muted'), line: token('line'), accent: token('accent'), bad: token('bad'),
    surface, font: bodyFont || FALLBACK.font, dark, ramp: [surface, ...(dark ? RAMP_DARK : RAMP_LIGHT)],
  };
}

/**
 * 256 packed RGBA words (little-endian, alpha 255) for the spectrogram bytes.
 * A byte v stands for v·120/255 − 120 dB; the ramp covers the 153 levels
 * (72 dB) up to the display top `hiU8`; v = 0 (−120 dB or below) is the
 * surface colour. u = clamp((v − (hiU8 − 153))/153, 0, 1)·n over n = stops − 1,
 * and the colour is stop ⌊u⌋ blended toward the next by the remainder.
 */
export function rampTable(stops: readonly string[], hiU8: number): Uint32Array {
  const rgb = stops.map((s) => rgbOf(s) ?? [0, 0, 0]);
  const n = rgb.length - 1;
  const table = new Uint32Array(256);
  for (let v = 0; v < 256; v++) {
    const u = v === 0 ? 0 : Math.min(1, Math.max(0, (v - (hiU8 - 153)) / 153)) * n;
    const i = Math.min(n - 1, Math.floor(u));
    const f = u - i;
    const a = rgb[i], b = rgb[i + 1];
    const ch = (k: number) => Math.round(a[k] + (b[k] - a[k]) * f);
    table[v] = (255 << 24 | ch(2) << 16 | ch(1) << 8 | ch(0)) >>> 0;
  }
  return table;
}
