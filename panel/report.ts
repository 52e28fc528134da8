// The track panel's report: the overall sound insight under the timeline,
// and inside the collapsible report the verdict, the section gallery and
// the per-second table. It lays out the words the core wrote for the
// result (r.words.report); the controller decides when.

import type { TrackResult } from '../binding/track';
import type { PanelHost, PanelInfo, ReportPart } from './contract';
import { createGallery } from './report_gallery';
import { createInsight } from './report_insight';
import { createTable } from './report_table';
import { renderVerdict } from './report_verdict';

export function createReport(host: PanelHost): ReportPart & { gallery: ReturnType<typeof createGallery> } {
  const insight = createInsight(host);
  const gallery = createGallery(host);
  const table = createTable();
  const owner = host.ctx.owner.child();
  const byId = <T extends HTMLElement>(id: string) => document.getElementById(id) as T | null;
  const values = byId<HTMLDetailsElement>('trValues');
  const seekPlay = (t: number) => host.seekPlay(t);

  const buildTable = () => {
    const t = byId<HTMLTableElement>('trTable');
    const r = host.result();
    if (t && r?.words) table.build(t, r.words.report);
  };
  if (values) owner.listen(values, 'toggle', () => { if (values.open) buildTable(); });

  return {
    gallery,
    show(r: TrackResult, _info: PanelInfo): void {
      const verdict = byId('trVerdict');
      if (verdict) renderVerdict(verdict, r.words.report, seekPlay);
      insight.show();
      gallery.build(r);
      if (values?.open) owner.frame(buildTable);
    },
    reset: insight.reset,
    playstate: insight.playstate,
    ended: insight.ended,
    redraw: gallery.redraw,
    markSection: gallery.markSection,
  };
}
