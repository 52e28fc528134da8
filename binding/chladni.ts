// Typed facade over Chladni sand in core.wasm: the live plate (which Turing
// growth shares), the view's frame and its two layers, the caption's
// numbers, and the still field of the stills gallery. See
// binding/chladni_abi.cpp for the layouts.

import type { WasmCore } from './loader';
import type { Peak } from './core';
import { putPeakList, tierIndex } from './wave_args';

interface ChladniAbi {
  plate_set_sound(peaks: number, n: number, version: number): void;
  chladni_frame(tier: number, t: number, sandW: number, sandH: number): void;
  chladni_side(): number;
  chladni_heat(): number;
  chladni_sand(): number;
  chladni_grain_count(): number;
  chladni_grains_x(): number;
  chladni_grains_y(): number;
  chladni_grid_side(tier: number): number;
  chladni_tier_grains(tier: number): number;
  chladni_energy_grid(G: number, t: number): number;
  chladni_symmetry_grid(tier: number): number;
  chladni_caption_info(tier: number, out: number): void;
  chladni_still_field(peaks: number, n: number, G: number): number;
  chladni_still_data(): number;
  chladni_still_layers(E: number, G: number, half: number, seed: number): number;
  chladni_still_heat(): number;
  chladni_still_sand(): number;
}

/** A plate mode number pair and its frequency in Hz. */
export interface PlateMode { m: number; n: number; f: number }
/** What the caption says: usable partials, the two strongest modes, the deepest beat. */
export interface CaptionInfo { usable: number; modes: PlateMode[]; beat: { df: number; depth: number } | null }

const num = (v: unknown, fallback: number) => (typeof v === 'number' ? v : fallback);

export function bindChladni(w: WasmCore) {
  const abi = w.exports as unknown as ChladniAbi;
  const CAPTION = w.layout('Caption', ['usable', 'modeCount', 'modes', 'hasBeat', 'df', 'depth']);
  const MODE = w.layout('Mode', ['m', 'n', 'f']);
  const energy = new Map<number, Float32Array>();

  return {
    /** A sound and its version (`S.version`); the plate rebuilds lazily. */
    setSound(peaks: ArrayLike<Peak>, version: number): void {
      const [ptr, n] = putPeakList(w, 'plate-peaks', peaks);
      abi.plate_set_sound(ptr, n, num(version, NaN));
    },

    /** One frame at loop time t: energy, gradient, two grain steps and both layers. */
    frame(tier: number, t: number, sandW: number, sandH: number): void {
      abi.chladni_frame(tierIndex(tier), num(t, 0), Math.max(1, sandW | 0), Math.max(1, sandH | 0));
    },

    side: (): number => abi.chladni_side(),
    grainCount: (): number => abi.chladni_grain_count(),
    gridSide: (tier: number): number => abi.chladni_grid_side(tierIndex(tier)),
    tierGrains: (tier: number): number => abi.chladni_tier_grains(tierIndex(tier)),

    /** Where the G × G heat layer (RGBA words) lives in module memory. */
    heatAt: (): number => abi.chladni_heat(),
    /** Where the last frame's sand layer (its size as asked) lives in module memory. */
    sandAt: (): number => abi.chladni_sand(),

    /** Copies the G × G heat layer (RGBA words) into `into`. */
    copyHeat(into: Uint32Array): void {
      const n = abi.chladni_side();
      const at = abi.chladni_heat() >> 2;
      into.set(w.u32.subarray(at, at + Math.min(n * n, into.length)));
    },

    /** Copies the sand layer of the last frame (its size as asked) into `into`. */
    copySand(into: Uint32Array): void {
      const at = abi.chladni_sand() >> 2;
      into.set(w.u32.subarray(at, at + into.length));
    },

    /** Copies of the grain positions, in plate fractions. */
    grains(): { x: Float32Array; y: Float32Array } {
      const n = abi.chladni_grain_count();
      const x = abi.chladni_grains_x() >> 2;
      const y = abi.chladni_grains_y() >> 2;
      return { x: w.f32.slice(x, x + n), y: w.f32.slice(y, y + n) };
    },

    /**
     * The live plate's normalised energy at side G and loop time t, rows
     * from the top. The array is reused by the next call with the same G.
     */
    chladniEnergyGrid(G: number, t: number): Float32Array {
      const g = Math.max(2, Math.floor(num(G, 2)) || 2);
      let out = energy.get(g);
      if (!out) energy.set(g, (out = new Float32Array(g * g)));
      const at = abi.chladni_energy_grid(g, num(t, 0)) >> 2;
      out.set(w.f32.subarray(at, at + g * g));
      return out;
    },

    /** Copies the 64 × 64 symmetry grid of the tier's plate record into `into`. */
    copySymmetryGrid(tier: number, into: Float32Array): void {
      const at = abi.chladni_symmetry_grid(tierIndex(tier)) >> 2;
      into.set(w.f32.subarray(at, at + 4096));
    },

    captionInfo(tier: number): CaptionInfo {
      const out = w.scratch('chladni-caption', CAPTION.size * 8);
      abi.chladni_caption_info(tierIndex(tier), out);
      const f = w.f64;
      const b = out >> 3;
      const modes: PlateMode[] = [];
      const c = CAPTION.at;
      const M = MODE.at;
      for (let k = 0, o = b + c.modes; k < f[b + c.modeCount]; k++, o += MODE.size) modes.push({ m: f[o + M.m], n: f[o + M.n], f: f[o + M.f] });
      return { usable: f[b + c.usable], modes, beat: f[b + c.hasBeat] ? { df: f[b + c.df], depth: f[b + c.depth] } : null };
    },

    /**
     * The raw time-averaged plate energy of any peak list on a G × G grid
     * (G truncated, at least 2); a new array the caller owns. Leaves the
     * live plate alone.
     */
    chladniStillField(peaks: ArrayLike<Peak>, G: number): Float32Array {
      const [ptr, n] = putPeakList(w, 'still-peaks', peaks);
      const side = abi.chladni_still_field(ptr, n, num(G, NaN));
      const at = abi.chladni_still_data() >> 2;
      return w.f32.slice(at, at + side * side);
    },

    /**
     * The heat (G × G) and sand (half × half) layers of a predicted still of
     * field E, grains seeded with `seed`; null for a plate without energy.
     * New arrays the caller owns.
     */
    chladniStillLayers(E: Float32Array, G: number, half: number, seed: number): { heat: Uint32Array; sand: Uint32Array } | null {
      const g = Number.isFinite(G) ? Math.floor(G) : 0;
      const cells = g >= 2 && E.length >= g * g ? g * g : 0;
      const ptr = w.scratch('still-E', cells * 4);
      if (cells) w.put(ptr, E.subarray(0, cells));
      const h = Math.max(0, Math.floor(half) || 0);
      if (!abi.chladni_still_layers(ptr, cells ? g : 0, h, seed | 0)) return null;
      const heat = abi.chladni_still_heat() >> 2;
      const sand = abi.chladni_still_sand() >> 2;
      return { heat: w.u32.slice(heat, heat + cells), sand: w.u32.slice(sand, sand + h * h) };
    },
  };
}

export type Chladni = ReturnType<typeof bindChladni>;
