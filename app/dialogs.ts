// The two expanded views: a modal dialog that lifts the pattern (or the
// track analysis) out of the page together with the playback controls, and
// puts every node back where it was on close. Nodes are moved, never
// copied, so surfaces, controls, audio and analysis carry on unchanged.

import type { Owner } from '../base/owner';

export interface ExpandedConfig {
  button: string;
  dialog: string;
  host: string;
  panel: string;
  name: string;
  /** A disclosure inside the panel that opens with the dialog. */
  opens?: string;
  available(): boolean;
}

const openDialogs = new Set<HTMLDialogElement>();

/** True while either expanded view is open. */
function anyExpandedOpen(): boolean {
  return openDialogs.size > 0;
}

function visible(e: HTMLElement): boolean {
  if (e.closest('[hidden]')) return false;
  const s = getComputedStyle(e);
  if (s.visibility === 'hidden' || s.display === 'none') return false;
  return e.getClientRects().length > 0;
}

/** The tab stops inside a dialog, in the order Tab visits them. */
function tabStops(dialog: HTMLElement): HTMLElement[] {
  const sel = 'button, input, select, textarea, a[href][target], summary, [tabindex]';
  const seenGroups = new Set<string>();
  const all = Array.from(dialog.querySelectorAll<HTMLElement>(sel)).filter((e) => {
    if ((e as HTMLButtonElement).disabled) return false;
    if (e.tabIndex < 0 || e.closest('[inert]')) return false;
    // Inside a closed disclosure only its own summary is reachable.
    const d = e.closest('details');
    if (d && !d.open && !(e.tagName === 'SUMMARY' && e.parentElement === d)) return false;
    return visible(e);
  });
  const stops: HTMLElement[] = [];
  for (const e of all) {
    if (e instanceof HTMLInputElement && e.type === 'radio' && e.name) {
      if (seenGroups.has(e.name)) continue;
      seenGroups.add(e.name);
      const group = all.filter((x) => x instanceof HTMLInputElement && x.type === 'radio' && x.name === e.name) as HTMLInputElement[];
      stops.push(group.find((x) => x.checked) ?? group[0]);
      continue;
    }
    stops.push(e);
  }
  const positive = stops.filter((e) => e.tabIndex > 0).sort((a, b) => a.tabIndex - b.tabIndex);
  return [...positive, ...stops.filter((e) => e.tabIndex <= 0)];
}

/** What an expanded view needs from the rest of the page. */
export interface ExpandedHost {
  /** Fits the drawing surfaces to the pattern area. */
  fit(): void;
  /** Wakes the render loop. */
  kick(): void;
  warn(err: unknown): void;
  /** Keeps the view's own listeners for the page's lifetime. */
  owner: Owner;
}

/** Sets up one expanded view; gives up silently when anything it needs is missing. */
export function expandedView(env: ExpandedHost, cfg: ExpandedConfig): { sync(): void } | null {
  const { fit, kick, warn } = env;
  const button = document.getElementById(cfg.button) as HTMLButtonElement | null;
  const dialog = document.getElementById(cfg.dialog);
  const host = document.getElementById(cfg.host);
  const panel = document.getElementById(cfg.panel);
  const transport = document.querySelector<HTMLElement>('.main-col > section[aria-label="Playback controls"]');
  if (!button || !(dialog instanceof HTMLDialogElement) || !host || !panel || !transport) return null;
  if (typeof dialog.showModal !== 'function') return null;

  let open = false;
  // What lives only while the dialog is open (its focus trap).
  let whileOpen: Owner | null = null;
  let saved: {
    x: number; y: number; overflow: string;
    holders: [HTMLElement, Comment, number][];
    disclosure: HTMLDetailsElement | null; wasOpen: boolean;
  } | null = null;

  function syncButton(): void {
    button!.setAttribute('aria-expanded', String(open));
    // The name says what closing does and begins with the visible label, so
    // a speech user who says what they see ("Close") reaches the button.
    button!.setAttribute('aria-label', open ? `Close expanded ${cfg.name}` : `Expand ${cfg.name}`);
    button!.textContent = open ? 'Close' : 'Expand';
    if (!open) button!.disabled = !cfg.available();
    else button!.disabled = false;
  }

  function restore(): void {
    if (!saved) return;
    const s = saved;
    saved = null;
    open = false;
    whileOpen?.dispose();
    whileOpen = null;
    openDialogs.delete(dialog as HTMLDialogElement);
    for (const [node, mark, scroll] of s.holders) {
      mark.replaceWith(node);
      node.scrollTop = scroll;
    }
    if (s.disclosure) s.disclosure.open = s.wasOpen;
    document.documentElement.style.overflow = s.overflow;
    syncButton();
    fit();
    kick();
    window.scrollTo({ left: s.x, top: s.y, behavior: 'instant' as ScrollBehavior });
    const focusTarget = button!.disabled ? panel!.querySelector<HTMLElement>('h2[tabindex]') ?? panel : button;
    focusTarget?.focus({ preventScroll: true });
  }

  function openIt(): void {
    if (!cfg.available() || anyExpandedOpen()) return;
    const disclosure = cfg.opens ? (document.getElementById(cfg.opens) as HTMLDetailsElement | null) : null;
    saved = {
      x: window.scrollX, y: window.scrollY, overflow: document.documentElement.style.overflow,
      holders: [], disclosure, wasOpen: !!disclosure?.open,
    };
    for (const node of [panel!, transport!]) {
      const mark = document.createComment(`${cfg.name} placeholder`);
      node.before(mark);
      saved.holders.push([node, mark, node.scrollTop]);
    }
    if (disclosure) disclosure.open = true;
    host!.append(panel!, transport!);
    open = true;
    whileOpen = env.owner.child();
    whileOpen.listen(dialog!, 'keydown', (e: KeyboardEvent) => {
      if (e.key !== 'Tab' || e.altKey || e.ctrlKey || e.metaKey) return;
      e.preventDefault();
      const stops = tabStops(dialog!);
      if (!stops.length) {
        button!.focus();
        return;
      }
      const at = stops.indexOf(document.activeElement as HTMLElement);
      const next = e.shiftKey ? (at <= 0 ? stops.length - 1 : at - 1) : at < 0 || at >= stops.length - 1 ? 0 : at + 1;
      stops[next].focus();
    });

    openDialogs.add(dialog as HTMLDialogElement);
    document.documentElement.style.overflow = 'hidden';
    syncButton();
    try {
      (dialog as HTMLDialogElement).showModal();
      panel!.scrollTop = 0;
      button!.focus({ preventScroll: true });
      fit();
      kick();
    } catch (err) {
      warn(err);
      restore();
    }
  }

  env.owner.listen(button, 'click', () => {
    if (open) (dialog as HTMLDialogElement).close();
    else openIt();
  });
  env.owner.listen(dialog, 'close', restore);

  syncButton();
  return { sync: syncButton };
}
