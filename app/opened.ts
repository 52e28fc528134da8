// Recordings the desktop hands to the window: `ondaleum FILE`, "Open With"
// in a file manager, or a second `ondaleum FILE` while the window is open.
// The page says it is ready through the window's "handoff" handler; the
// window then announces each file with an "ondaleum-open" event, and the
// page reads its bytes from its own origin, where the window serves exactly
// the file it announced, once. The file loads as a picked one does, as
// recording B while a comparison is open. Through
// `--serve` there is no window and nothing is handed over.

import type { AppContext } from './context';
import type { Lab } from './lab';
import type { FileSession, HandedFile } from '../session/file-session';

interface Announcement { id: string; name: string; ignored: string[] }

interface Handler { postMessage(message: string): void }

function handoffHandler(win: Window): Handler | null {
  const w = win as unknown as { webkit?: { messageHandlers?: Record<string, Handler | undefined> } };
  return w.webkit?.messageHandlers?.handoff ?? null;
}

function announcement(detail: unknown): Announcement | null {
  if (!detail || typeof detail !== 'object') return null;
  const d = detail as Record<string, unknown>;
  if (typeof d.id !== 'string' || !/^[0-9]+$/.test(d.id) || typeof d.name !== 'string') return null;
  const ignored = Array.isArray(d.ignored) ? d.ignored.filter((n): n is string => typeof n === 'string') : [];
  return { id: d.id, name: d.name, ignored };
}

/** "a.wav", "a.wav and b.wav", "a.wav, b.wav and c.wav", "a.wav, b.wav, c.wav and 2 more". */
export function nameList(names: readonly string[]): string {
  const shown = names.length > 4 ? [...names.slice(0, 3), `${names.length - 3} more`] : names.slice();
  if (shown.length < 2) return shown.join('');
  return `${shown.slice(0, -1).join(', ')} and ${shown[shown.length - 1]}`;
}

/** What the window says when more than one file was handed over ('' for one). */
export function ignoredText(opened: string, ignored: readonly string[]): string {
  if (!ignored.length) return '';
  const verb = ignored.length === 1 ? 'was' : 'were';
  return `Opened ${opened}. The lab plays one file at a time, so ${nameList(ignored)} ${verb} not opened.`;
}

/** Reads an announced file from the window; fails as an unreadable file does. */
async function readHanded(id: string, name: string): Promise<File> {
  const res = await fetch(`/opened/${id}`, { cache: 'no-store' });
  if (!res.ok) throw new Error(`the window could not read ${name}`);
  return new File([await res.blob()], name);
}

/** The comparison: while it is open, a handed file is its recording B. */
export interface HandedToComparison { take(handed: HandedFile): boolean }

export function connectOpened(
  ctx: AppContext,
  lab: Lab,
  session: FileSession,
  comparison: HandedToComparison | null = null,
  win: Window = window,
): void {
  const handler = handoffHandler(win);
  if (!handler) return;
  const note = win.document.getElementById('trIgnored');
  /** The load the note describes; another load hides it. */
  let noteFor = -1;
  const showNote = (text: string): void => {
    if (!note) return;
    note.textContent = text;
    note.hidden = !text;
  };
  ctx.store.subscribe((changes) => {
    if (changes.has('file') && noteFor >= 0 && session.loadNumber() !== noteFor) {
      noteFor = -1;
      showNote('');
    }
  });
  ctx.owner.listen(win, 'ondaleum-open', (e) => {
    const a = announcement((e as CustomEvent).detail);
    if (!a) return;
    const handed: HandedFile = { name: a.name, read: () => readHanded(a.id, a.name) };
    if (!comparison?.take(handed)) {
      lab.toFileSource();
      session.load(handed);
    }
    noteFor = session.loadNumber();
    showNote(ignoredText(a.name, a.ignored));
  });
  handler.postMessage('ready');
}
