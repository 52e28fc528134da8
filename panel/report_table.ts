// The per-second table, built from the result's words only when its
// "Values per second" block is opened, and once per result.

import type { ReportWords } from '../binding/track_words';
import { el } from './report_dom';

/** Time, harmony and clipped samples are figures: right-aligned, tabular. */
const NUMERIC = new Set([0, 1, 5]);

export function createTable() {
  let built: ReportWords | null = null;

  return {
    /** Builds `w`'s table into `table` unless it already shows it. */
    build(table: HTMLTableElement, w: ReportWords | null | undefined): void {
      if (!w || built === w) return;
      built = w;
      const head = el('tr');
      for (const c of w.columns) {
        const th = el('th', '', c);
        th.scope = 'col';
        head.append(th);
      }
      const body = el('tbody');
      for (const row of w.rows) {
        const tr = el('tr');
        row.forEach((cell, c) => tr.append(el('td', NUMERIC.has(c) ? 'num' : '', cell)));
        body.append(tr);
      }
      const thead = el('thead');
      thead.append(head);
      table.replaceChildren(thead, body);
    },
  };
}
