// "Save image": the stage as the user sees it, at the drawing surface's own
// resolution, with the geometry overlay on top when one is drawn.

import { VIEW_MODULES } from '../views/index';
import type { App } from './engine';
import { put } from '../base/text';
import { createSaver, fileName, saveMessage, stemOf, type Saver } from '../base/save';

/** The stage's picture (the view, then the overlay) as a PNG. */
export function stagePng(plate: HTMLCanvasElement, overlay: HTMLCanvasElement | null): Promise<Blob> {
  const out = document.createElement('canvas');
  out.width = plate.width;
  out.height = plate.height;
  const g = out.getContext('2d');
  if (!g) return Promise.reject(new Error('no drawing surface is available'));
  g.drawImage(plate, 0, 0);
  if (overlay && overlay.width > 0 && overlay.height > 0) g.drawImage(overlay, 0, 0, out.width, out.height);
  return new Promise((resolve, reject) => {
    out.toBlob((b) => (b ? resolve(b) : reject(new Error('the picture could not be encoded'))), 'image/png');
  });
}

/** "take3 · Chladni sand.png": the recording (or the lab) and the view. */
export function imageName(app: App): string {
  const { S } = app.ctx;
  const view = VIEW_MODULES.find((m) => m.id === S.mode)?.label ?? 'View';
  const label = S.source === 'file' ? stemOf(app.session.name()) : '';
  return fileName(label || 'Interval Lab', view, 'png');
}

export function connectSaveImage(app: App, saver: Saver = createSaver(app.ctx.owner)): void {
  const button = document.getElementById('saveImage') as HTMLButtonElement | null;
  const status = document.getElementById('saveImageStatus');
  const plate = document.getElementById('plate') as HTMLCanvasElement | null;
  const overlay = document.getElementById('overlay') as HTMLCanvasElement | null;
  if (!button || !plate) return;
  const { owner, log } = app.ctx;
  owner.listen(button, 'click', () => {
    if (button.disabled) return;
    button.disabled = true;
    put(status, 'Saving…');
    const name = imageName(app);
    stagePng(plate, overlay)
      .then((blob) => saver.save(blob, name))
      .then((o) => put(status, saveMessage(o)))
      .catch((err: unknown) => {
        log.warn(err);
        put(status, saveMessage({ state: 'failed', name, message: err instanceof Error ? err.message : String(err) }));
      })
      .finally(() => { button.disabled = false; });
  });
}
