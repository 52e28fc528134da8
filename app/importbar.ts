// The import bar and the page as a drop target: "Upload audio" opens the
// file picker, a file dropped anywhere on the page is loaded, and either
// switches to the file source so the user sees and hears what they chose.
// The example button and the report link belong to the track panel.

import type { AppContext } from './context';
import type { Lab } from './lab';
import type { Owner } from '../base/owner';
import type { FileSession } from '../session/file-session';

export function connectImportBar(owner: Owner, lab: Lab, session: FileSession): void {
  const $ = (id: string) => document.getElementById(id);
  const picker = $('file') as HTMLInputElement | null;
  const bar = $('trDrop');

  function load(file: File | null | undefined): void {
    if (!file) return;
    lab.toFileSource();
    session.load(file);
  }

  const pick = $('trPick');
  if (pick && picker) owner.listen(pick, 'click', () => picker.click());
  if (picker) owner.listen(picker, 'change', () => load(picker.files?.[0]));

  const hasFiles = (e: DragEvent) => Array.from(e.dataTransfer?.types ?? []).includes('Files');
  // A drop target nearer the file (the comparison's panel) takes it by
  // preventing the default; the page's own target then leaves it alone.
  owner.listen(document, 'dragover', (e) => {
    const d = e as DragEvent;
    if (!hasFiles(d) || d.defaultPrevented) return;
    d.preventDefault();
    if (d.dataTransfer) d.dataTransfer.dropEffect = 'copy';
    bar?.classList.add('dragover');
  });
  owner.listen(document, 'dragleave', (e) => {
    if ((e as DragEvent).relatedTarget === null) bar?.classList.remove('dragover');
  });
  // In the desktop window a file dragged in from another program is the
  // window's to take; it says when one passes over the page.
  owner.listen(window, 'ondaleum-drag', (e) => {
    bar?.classList.toggle('dragover', (e as CustomEvent<{ over?: unknown }>).detail?.over === true);
  });
  owner.listen(document, 'drop', (e) => {
    const d = e as DragEvent;
    bar?.classList.remove('dragover');
    if (!hasFiles(d) || d.defaultPrevented) return;
    d.preventDefault();
    load(d.dataTransfer?.files?.[0]);
  });
}
