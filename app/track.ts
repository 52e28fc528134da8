// Puts the track panel together on the page: the controller following the
// file session, the file's playback for seeking from the charts, and the two
// displays of a finished result.

import type { AppContext } from './context';
import type { PageSession } from './file-session';
import type { FileTransport } from './transport';
import { createTrackPanel, type PanelParts } from '../panel/controller';
import { createCharts } from '../panel/charts';
import type { PanelHost, TrackText } from '../panel/contract';
import { createReport } from '../panel/report';
import { createSaveButtons } from '../panel/save_buttons';
import { createSaver, type Saver } from '../base/save';
import { createCompare } from './compare';

// The displays: the charts (timeline, spectrogram, seeking) and the report
// (insight, verdict, gallery, table), with the buttons that save the result
// beside the report.
function displays(text: TrackText, saver: Saver) {
  return (host: PanelHost): PanelParts => {
    const report = createReport(host);
    const saving = createSaveButtons(host, saver);
    return {
      charts: createCharts(host, text),
      report: {
        ...report,
        show(r, info) { report.show(r, info); saving.show(r, info); },
        reset() { report.reset(); saving.reset(); },
      },
    };
  };
}

export function createTrack(ctx: AppContext, page: PageSession, transport: FileTransport) {
  const { session, log, text } = page;
  const saver = createSaver(ctx.owner);
  const panel = createTrackPanel({
    ctx,
    text,
    el: (id) => document.getElementById(id),
    frame: (cb) => requestAnimationFrame(() => cb()),
    warn: log.warn,
    listen: (target, type, fn) => { ctx.owner.listen(target, type, fn); },
  }, session, transport, displays(text, saver));
  const compare = createCompare(ctx, page, transport, saver);

  // The live input has no file to scan: the panel says so while it is the source.
  const liveNote = document.getElementById('trLiveNote');
  const followSource = () => { if (liveNote) liveNote.hidden = ctx.S.source !== 'live'; };
  ctx.owner.adopt(ctx.store.subscribe((c) => { if (c.has('source')) followSource(); }));
  followSource();

  return {
    panel,
    compare,
    /** For the diagnostics handle: a copy of what the panel shows, and test aids. */
    diagnostics: Object.freeze({
      state: () => panel.state(),
      result: () => {
        const r = panel.result();
        return r ? structuredClone(r) : null;
      },
      path: () => session.path(),
      trace: () => session.trace(),
      log: () => log.messages(),
      /** Loads a buffer rendered in the page as the current file, as the example does. */
      useBuffer: (buf: AudioBuffer, label = 'Rendered buffer'): boolean => {
        session.useBuffer(buf, { label, nativeRate: buf.sampleRate, lossless: true });
        return session.buffer() === buf;
      },
      setWorker: page.setWorker,
      /** The comparison with a second recording: open(), close(), record(), listening(), useBuffer(buf, label), … */
      compare,
    }),
  };
}

export type Track = ReturnType<typeof createTrack>;
