// Inside Chromium for flash.test.mjs: the stage guard on a real 900 × 900
// canvas, fed pictures drawn on a 60 fps clock, with a second detector
// measuring what the plate shows after the guard.
import { loadCore } from '../../binding/core';
import { bindFlash } from '../../binding/flash';
import { createStageGuard } from '../../app/flash-guard';

const SIDE = 900;

function canvas(w: number, h: number): HTMLCanvasElement {
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  return c;
}

// A busy picture that never flashes: gradients, a sweeping arm and text that move a little each frame.
function calm(x: CanvasRenderingContext2D, f: number): void {
  const g = x.createRadialGradient(450, 450, 20, 450, 450, 640);
  g.addColorStop(0, '#d8c79e');
  g.addColorStop(1, '#1b1b22');
  x.fillStyle = g;
  x.fillRect(0, 0, SIDE, SIDE);
  x.strokeStyle = '#8ca898';
  x.lineWidth = 6;
  x.beginPath();
  x.moveTo(450, 450);
  x.lineTo(450 + 400 * Math.cos(f / 30), 450 + 400 * Math.sin(f / 30));
  x.stroke();
  x.fillStyle = '#e8e6e3';
  x.font = '28px sans-serif';
  x.fillText(`frame ${f}`, 40 + (f % 50), 80);
}

// Black and white swapping `hz` times a second over a centred square of `side` px.
function flashing(hz: number, side: number) {
  return (x: CanvasRenderingContext2D, f: number) => {
    x.fillStyle = '#000';
    x.fillRect(0, 0, SIDE, SIDE);
    if (Math.floor((f / 60) * 2 * hz) % 2 === 1) {
      x.fillStyle = '#fff';
      x.fillRect((SIDE - side) / 2, (SIDE - side) / 2, side, side);
    }
  };
}

async function run(wasm: Uint8Array, scene: string, enabled: boolean, frames = 100) {
  const flash = bindFlash(await loadCore(wasm));
  const warnings: string[] = [];
  const guard = createStageGuard({
    guardFor: flash.flashGuard, makeSurface: canvas, enabled: () => enabled, warn: (e) => warnings.push(String(e)),
  });
  const draw = scene === 'calm' ? calm : scene === 'patch' ? flashing(10, 60) : flashing(10, SIDE);
  const plate = canvas(SIDE, SIDE);
  const x = plate.getContext('2d')!;
  // The meters see the 42 × 42 cells the guard uses, reduced the same way.
  const cells = canvas(42, 42);
  const cx = cells.getContext('2d', { willReadFrequently: true })!;
  const meterIn = flash.flashGuard(42, 42, SIDE / 42, SIDE / 42)!;
  const meterOut = flash.flashGuard(42, 42, SIDE / 42, SIDE / 42)!;
  const reduce = () => {
    cx.imageSmoothingQuality = 'medium';
    cx.drawImage(plate, 0, 0, SIDE, SIDE, 0, 0, 42, 42);
    return cx.getImageData(0, 0, 42, 42).data;
  };
  let changed = 0, inFlashes = 0, outFlashes = 0;
  for (let f = 0; f < frames; f++) {
    const t = f / 60;
    draw(x, f);
    const before = new Uint32Array(x.getImageData(0, 0, SIDE, SIDE).data.buffer);
    meterIn.admit(reduce(), t, false);
    guard.after(plate, t, SIDE);
    const after = new Uint32Array(x.getImageData(0, 0, SIDE, SIDE).data.buffer);
    meterOut.admit(reduce(), t, false);
    let same = true;
    for (let i = 0; i < before.length && same; i++) same = before[i] === after[i];
    if (!same) changed++;
    inFlashes = Math.max(inFlashes, meterIn.flashes());
    outFlashes = Math.max(outFlashes, meterOut.flashes());
  }
  return { changed, inFlashes, outFlashes, limited: guard.stats().limited, warnings };
}

(window as unknown as { flashCheck: typeof run }).flashCheck = run;
