// The verdict that heads the report: pills, the track harmony with its
// range, the shares of tense and harmonious time, the moments and the
// clipped passages as chips that play from their second, and the note on
// method. Rebuilt whole for every result from its words.

import type { ChipWords, PillWords, ReportWords } from '../binding/track_words';
import { el, nameWithText, note } from './report_dom';

function pill(p: PillWords): HTMLElement {
  const root = el('span', 'pill');
  const icon = el('span', 'pill-icon', p.icon);
  icon.setAttribute('aria-hidden', 'true');
  root.append(icon, el('span', '', p.label));
  // Through the style object: the policy refuses style attributes.
  root.style.setProperty('--tone', `var(--${p.tone})`);
  return root;
}

function chips(list: readonly ChipWords[], seekPlay: (t: number) => void): HTMLElement {
  const row = el('div', 'chips');
  for (const c of list) {
    const b = el('button', 'chip', c.text);
    b.type = 'button';
    b.setAttribute('aria-label', nameWithText(c.text, c.label));
    b.addEventListener('click', () => seekPlay(c.at));
    row.append(b);
  }
  return row;
}

function block(title: string, ...content: HTMLElement[]): HTMLElement {
  const b = el('div', 'verdict-block');
  b.append(el('h3', 'small-label', title), ...content);
  return b;
}

/** Replaces the content of `host` with the verdict of `w`. */
export function renderVerdict(host: HTMLElement, w: ReportWords, seekPlay: (t: number) => void): void {
  const v = w.verdict;
  const pills = el('div', 'pills');
  pills.append(pill(v.harmony), pill(v.integrity));
  const hero = el('div', 'score-row verdict-hero');
  hero.append(el('span', 'score', v.hero), el('span', 'score-unit', v.heroText));
  const parts: HTMLElement[] = [pills, hero, ...note(v.sharesNote)];
  if (v.momentsNote) parts.push(...note(v.momentsNote));
  if (v.tensest.length) parts.push(block('Tensest moments', chips(v.tensest, seekPlay)));
  if (v.calmest.length) parts.push(block('Calmest moments', chips(v.calmest, seekPlay)));
  const integrity: HTMLElement[] = [...v.integrityNotes.flatMap((t) => note(t, 'verdict-line')), ...note(v.exactness)];
  if (v.clipped.length) integrity.push(chips(v.clipped, seekPlay));
  integrity.push(...note(v.moreClipped), ...note(v.cancellation));
  parts.push(block('Signal integrity', ...integrity));
  parts.push(...note(w.closing, 'note verdict-method'));
  host.replaceChildren(...parts);
}
