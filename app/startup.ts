// The page's start-up: after the engine has loaded the numeric core and
// created the application, fill and connect the window and select the
// source, the overlay and the view.

import type { App } from './engine';
import { connectControls, fillMenus, syncRadios } from './controls';
import { expandedView } from './dialogs';
import { connectImportBar } from './importbar';
import { connectOpened } from './opened';
import { connectSaveImage } from './snapshot';
import { createTunings } from './tunings';

const $ = (id: string) => document.getElementById(id);

function observe(app: App, fit: () => void): void {
  const { ctx, loop } = app;
  const { owner, log } = ctx;
  owner.listen(window, 'resize', fit);
  const wrap = $('plateWrap');
  try {
    const ro = owner.observe(new ResizeObserver((entries) => {
      const last = entries[entries.length - 1];
      if (last) loop.size(last.contentRect.width);
    }));
    if (wrap) ro.observe(wrap);
  } catch (err) {
    log.warn(err);
  }
  try {
    const io = owner.observe(new IntersectionObserver((entries) => {
      const last = entries[entries.length - 1];
      if (last) loop.setOnScreen(last.isIntersecting);
      loop.kick();
    }));
    if (wrap) io.observe(wrap);
  } catch (err) {
    log.warn(err);
  }
  try {
    const mq = matchMedia('(prefers-reduced-motion: reduce)');
    owner.listen(mq, 'change', (e) => loop.setReducedMotion((e as MediaQueryListEvent).matches));
  } catch (err) {
    log.warn(err);
  }
  owner.listen(document, 'visibilitychange', () => loop.kick());
}

/** The start-up sequence; the engine must have started. */
export function boot(app: App): void {
  const { ctx, lab, readouts, selection, loop } = app;
  const { S, owner } = ctx;
  /** Fits both drawing surfaces to the pattern area's current width. */
  const fit = (): void => {
    const wrap = $('plateWrap');
    if (wrap) loop.size(wrap.clientWidth);
  };

  readouts.createPills();
  fillMenus(ctx);
  syncRadios(ctx);
  const score = $('score');
  if (score) score.style.fontVariantNumeric = 'proportional-nums';
  connectControls(ctx, owner, lab, selection, createTunings(ctx));
  connectImportBar(owner, lab, app.session);
  connectSaveImage(app);

  for (const id of ['plate', 'overlay']) {
    const c = $(id);
    if (c instanceof HTMLCanvasElement) c.width = c.height = 600;
  }
  fit();
  const env = { fit, kick: loop.kick, warn: ctx.log.warn, owner };
  expandedView(env, {
    button: 'expandVisualization', dialog: 'visualizationDialog', host: 'expandedVisualization',
    panel: 'visualizer', name: 'visualization', available: () => true,
  });
  const analysis = expandedView(env, {
    button: 'expandAnalysis', dialog: 'analysisDialog', host: 'expandedAnalysis',
    panel: 'trackPanel', name: 'track analysis', opens: 'analysis',
    available: () => $('trackPanel')?.dataset.state === 'ready',
  });
  // The track panel keeps the button current as its state changes.
  const panel = $('trackPanel');
  if (analysis && panel) {
    owner.observe(new MutationObserver(() => analysis.sync())).observe(panel, { attributes: true, attributeFilter: ['data-state'] });
  }

  observe(app, fit);
  lab.setSource(S.source);
  const chips = Array.from(document.querySelectorAll('#overlays [data-overlay]'));
  selection.selectOverlay(chips.find((c) => c.getAttribute('data-overlay') === S.overlay) ?? chips[0]);
  selection.selectMode(S.mode);
  readouts.readouts();
  loop.kick();
  app.selfTest.connect();
  // Last: a file the desktop hands over loads into a page that is complete.
  connectOpened(ctx, lab, app.session, app.track.compare);
}
