// Saving a file the page made (a table, an analysis, a picture). The page
// offers it as a download of its own blob: in the desktop window the shell
// asks where to put it in the desktop's save dialog and reports back
// ("ondaleum-save" events); in a browser it is the browser's own download.
// Nothing here can name a destination or fetch from anywhere: the only input
// is a Blob the page built.

import type { Owner } from './owner';

export type SaveOutcome =
  | { state: 'saved'; name: string }
  /** A browser took the download; where it went is the browser's business. */
  | { state: 'started'; name: string }
  | { state: 'cancelled'; name: string }
  | { state: 'failed'; name: string; message: string };

export interface Saver {
  save(blob: Blob, name: string): Promise<SaveOutcome>;
}

interface SaveReport { url: string; state: string; name: string; message: string }

/** How long a blob stays alive after a browser took its download (ms). */
const BROWSER_KEEP_MS = 60_000;

/** Whether the window confirms saves (the shell's save handler is present). */
function windowConfirms(win: Window): boolean {
  const w = win as unknown as { webkit?: { messageHandlers?: Record<string, unknown> } };
  return Boolean(w.webkit?.messageHandlers?.save);
}

export function createSaver(owner: Owner, win: Window = window): Saver {
  const waiting = new Map<string, (r: SaveReport) => void>();
  owner.listen(win, 'ondaleum-save', (e) => {
    const d = (e as CustomEvent<SaveReport>).detail;
    if (!d || typeof d.url !== 'string') return;
    const done = waiting.get(d.url);
    if (!done) return;
    waiting.delete(d.url);
    done(d);
  });

  return {
    save(blob, name) {
      const url = URL.createObjectURL(blob);
      const a = win.document.createElement('a');
      a.href = url;
      a.download = name;
      a.rel = 'noopener';
      a.hidden = true;
      const confirms = windowConfirms(win);
      const ended = confirms
        ? new Promise<SaveOutcome>((resolve) => {
          waiting.set(url, (r) => {
            URL.revokeObjectURL(url);
            const chosen = r.name || name;
            if (r.state === 'saved') resolve({ state: 'saved', name: chosen });
            else if (r.state === 'cancelled') resolve({ state: 'cancelled', name: chosen });
            else resolve({ state: 'failed', name: chosen, message: r.message || 'the file could not be written' });
          });
        })
        : Promise.resolve<SaveOutcome>({ state: 'started', name });
      win.document.body.append(a);
      a.click();
      a.remove();
      // A browser reads the blob after the click returns; revoking at once
      // can break the download.
      if (!confirms) owner.timeout(() => URL.revokeObjectURL(url), BROWSER_KEEP_MS);
      return ended;
    },
  };
}

/** The status line's text for a save's outcome. */
export function saveMessage(o: SaveOutcome): string {
  switch (o.state) {
    case 'saved': return `Saved “${o.name}”.`;
    // The browser takes it from here and says nothing back: a finished
    // statement, not one that waits for an end it will never hear of.
    case 'started': return `Handed “${o.name}” to the browser’s downloads.`;
    case 'cancelled': return 'Save cancelled; nothing was written.';
    default: return `Could not save “${o.name}”: ${o.message}.`;
  }
}

/** A recording's file name without its extension ("take3.wav" → "take3"). */
export function stemOf(name: string): string {
  return name.replace(/\.[A-Za-z0-9]{1,5}$/, '') || name;
}

/** A file name from its parts: characters no file system takes become spaces. */
export function fileName(stem: string, kind: string, ext: string): string {
  const clean = (s: string) => s.replace(/[\\/:*?"<>|\u0000-\u001f\u007f]+/g, ' ').replace(/\s+/g, ' ').trim();
  const parts = [clean(stem), clean(kind)].filter(Boolean);
  return `${parts.join(' · ') || 'Ondaleum'}.${ext}`;
}
