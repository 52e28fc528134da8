// "Save values (CSV)" and "Save analysis (JSON)": the result's table and the
// record `ondaleum analyze` prints for the same file, saved through the
// window's save dialog or the browser's download. Both files were written
// by the core when the scan finished (r.files); this only hands them over.

import { fileName, saveMessage, type Saver } from '../base/save';
import { put } from '../base/text';
import type { TrackResult } from '../binding/track';
import type { PanelHost, PanelInfo, PanelPart } from './contract';
import { recordStem } from '../session/record_name';

interface Kind { button: string; name: string; ext: string; type: string; body: (r: TrackResult) => string }

const KINDS: readonly Kind[] = [
  { button: 'trSaveCsv', name: 'values per second', ext: 'csv', type: 'text/csv', body: (r) => r.files.table },
  { button: 'trSaveJson', name: 'track analysis', ext: 'json', type: 'application/json', body: (r) => r.files.record },
];

export function createSaveButtons(host: PanelHost, saver: Saver): PanelPart {
  const byId = (id: string) => document.getElementById(id);
  const status = byId('trSaveStatus');
  let shown: { r: TrackResult; info: PanelInfo } | null = null;

  for (const kind of KINDS) {
    const button = byId(kind.button) as HTMLButtonElement | null;
    if (!button) continue;
    host.ctx.owner.listen(button, 'click', () => {
      // Only the result on screen is saved; a dimmed older one waits for its successor.
      const r = host.result();
      if (!shown || r !== shown.r || host.state() !== 'ready' || button.disabled) return;
      const name = fileName(recordStem(shown.info), kind.name, kind.ext);
      button.disabled = true;
      put(status, 'Saving…');
      saver.save(new Blob([kind.body(r)], { type: kind.type }), name)
        .then((o) => put(status, saveMessage(o)))
        .catch((err: unknown) => {
          host.warn(err instanceof Error ? err.message : String(err));
          put(status, saveMessage({ state: 'failed', name, message: err instanceof Error ? err.message : String(err) }));
        })
        .finally(() => { button.disabled = false; });
    });
  }

  return {
    show(r, info) {
      shown = { r, info };
      put(status, '');
    },
    reset() {
      put(status, '');
    },
    playstate() {},
    ended() {},
    redraw() {},
  };
}
