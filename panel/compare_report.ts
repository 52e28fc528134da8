// The comparison side by side: A's and B's integrity, peak, clipping, DC
// offset, flags, verdict and track harmony in one table, and their sections, B's
// with the letter of A's section that holds the same music.

import { fx, grouped } from '../base/text';
import type { ComparisonRecord } from '../binding/compare';
import type { TrackText } from '../binding/track_text';

const minus = (s: string): string => s.replace('-', '−');
const db = (v: number): string => (Number.isFinite(v) ? `${minus(fx(v, 1))} dBFS` : '–');
const DC_FLAG = 'DC offset ';
const harmony = (v: number): string => (Number.isFinite(v) ? `${fx(v, 0)} / 100` : 'none');

function cell(tag: 'th' | 'td', text: string, scope?: string): HTMLTableCellElement {
  const c = document.createElement(tag);
  c.textContent = text;
  if (scope) c.scope = scope;
  return c;
}

/** The rows of the side-by-side table: [what, A, B]. */
export function sideBySide(r: ComparisonRecord, names: [string, string]): [string, string, string][] {
  const d = r.differences;
  const clips = (c: ComparisonRecord['differences']['clipping']['a']) =>
    c.passages === 0 ? 'None' : `${c.passages} ${c.passages === 1 ? 'passage' : 'passages'} · ${grouped(c.samples)} samples`;
  const flagTexts = (rec: any): string[] => (rec.integrity?.flags ?? []).map((f: { text: string }) => f.text);
  const flags = (rec: any) => {
    const list = flagTexts(rec);
    return list.length ? list.join('; ') : 'None';
  };
  // The integrity check states a DC offset only when it flags one, so that
  // is what the row can say of a recording without the flag.
  const dc = (rec: any) => {
    const flag = flagTexts(rec).find((t) => t.startsWith(DC_FLAG));
    return flag ? flag.slice(DC_FLAG.length) : 'Not flagged';
  };
  return [
    ['Recording', names[0], names[1]],
    ['Integrity', d.integrity.a, d.integrity.b],
    ['Peak', db(d.peakDb.a), db(d.peakDb.b)],
    ['Clipping', clips(d.clipping.a), clips(d.clipping.b)],
    ['DC offset', dc(r.a), dc(r.b)],
    ['Flags', flags(r.a), flags(r.b)],
    ['Verdict', `${d.verdict.a.harmony} · ${d.verdict.a.integrity}`, `${d.verdict.b.harmony} · ${d.verdict.b.integrity}`],
    ['Track harmony', harmony(d.harmony.a), harmony(d.harmony.b)],
  ];
}

export function renderTable(table: HTMLTableElement, r: ComparisonRecord, names: [string, string]): void {
  const caption = document.createElement('caption');
  caption.className = 'sr-only';
  caption.textContent = 'A and B side by side';
  const head = document.createElement('thead');
  const hr = document.createElement('tr');
  hr.append(cell('th', '', 'col'), cell('th', 'A', 'col'), cell('th', 'B', 'col'));
  head.append(hr);
  const body = document.createElement('tbody');
  for (const [what, a, b] of sideBySide(r, names)) {
    const tr = document.createElement('tr');
    tr.append(cell('th', what, 'row'), cell('td', a), cell('td', b));
    body.append(tr);
  }
  table.replaceChildren(caption, head, body);
}

export function renderSections(host: HTMLElement, r: ComparisonRecord, text: TrackText): void {
  const span = (a: number, b: number) => `${a < 0 ? `−${text.mmss(-a)}` : text.mmss(a)}–${text.mmss(b, 'round')}`;
  const list = (title: string, items: string[]) => {
    const block = document.createElement('div');
    const h = document.createElement('h3');
    h.textContent = title;
    const ul = document.createElement('ul');
    ul.className = 'cmp-section-list';
    for (const t of items) {
      const li = document.createElement('li');
      li.textContent = t;
      ul.append(li);
    }
    if (!items.length) {
      const li = document.createElement('li');
      li.textContent = 'No sections';
      ul.append(li);
    }
    block.append(h, ul);
    return block;
  };
  const s = r.differences.sections;
  const signed = (v: number) => {
    const n = Math.round(v);
    return n === 0 ? 'same' : `${n > 0 ? '+' : '−'}${Math.abs(n)}`;
  };
  const aItems = s.a.map((x) => {
    const change = Number.isFinite(x.change) ? ` · B at the same moments ${fx(x.bHarmony, 0)} (${signed(x.change)})` : '';
    return `${x.letter} · ${span(x.start, x.end)} · harmony ${Number.isFinite(x.harmony) ? fx(x.harmony, 0) : 'none'}${change}`;
  });
  const bItems = s.b.map((x) => {
    const match = x.matches ? 'same music as in A' : 'music not found in A';
    return `${x.letter} · ${span(x.startOnA, x.endOnA)} on A’s clock (${span(x.start, x.end)} in B) · harmony `
      + `${Number.isFinite(x.harmony) ? fx(x.harmony, 0) : 'none'} · ${match}`;
  });
  host.replaceChildren(list('A’s sections', aItems), list('B’s sections', bItems));
}
