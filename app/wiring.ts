// Who follows which change of the shared state. Writers only write (through
// the store); this one subscription decides, once per batch of changes, what
// the readouts, the charts, the overlay, the caption and the render loop do
// about it.

import type { AppContext } from './context';
import type { Lab } from './lab';
import type { Loop } from './loop-core';
import type { Readouts } from './readouts';

export function wireState(ctx: AppContext, readouts: Readouts, loop: Loop, lab: Pick<Lab, 'analyse'>): () => void {
  const { hooks } = ctx;
  return ctx.store.subscribe((c, S) => {
    // The Interval Lab's tones and their analysis follow its settings; the
    // analysis is told to everyone in the next batch.
    if (c.has('settings')) lab.analyse();
    // The live analysis ('live', 'features', 'clock') has no followers here:
    // while sound plays the render loop refreshes the readouts, the chart's
    // marker, the clock and the caption at their own rates.
    const sound = c.has('analysis') || c.has('forgotten');
    const file = c.has('file');
    const symmetry = c.has('symmetry') || c.has('symmetryScore');
    if (c.has('analysis') || c.has('source') || c.has('settings') || c.has('integrity') || file) {
      readouts.readouts();
    } else {
      if (c.has('playing')) {
        hooks.use.transport.transportReadout();
        readouts.insightReadout();
        readouts.vibeReadout();
      }
      if (c.has('mode') || symmetry) readouts.symReadout();
    }

    const charts = hooks.use.charts;
    if (c.has('analysis') || c.has('source')) charts.chart();
    if (sound || file) charts.clock();
    if (c.has('forgotten')) charts.marker();

    if (sound || file || c.has('mode') || c.has('overlay')) loop.markOverlay();
    if (sound || file || c.has('mode') || c.has('symmetry') || c.has('source')) readouts.setCaption();
    if (c.has('mode')) loop.symmetrySoon();
    if (sound || file || c.has('mode') || c.has('axis')) loop.requestStill();
    // In reduced-motion mode the loop may have stopped before Play.
    if ((c.has('playing') || file) && S.playing) loop.kick();
  });
}
