// The page's start-up: after the engine has loaded the numeric core and
// created the render loop, fill and connect the window and select the
// source, the overlay and the view.

import { S } from './state';
import { core } from './wasm';
import { setSource } from './lab';
import { call, warn } from './log';
import { kick, markOverlay, requestStill, setOnScreen, setReducedMotion, size, symmetrySoon } from './loop';
import { tonesSounding } from './audio';
import { registerView } from '../views/registry';
import { resonanceView } from '../views/wave/garden';
import { installReadouts, selectMode, selectOverlay } from './readouts';
import { connectControls, fillMenus, syncRadios } from './controls';
import { expandedView } from './dialogs';

const $ = (id: string) => document.getElementById(id);

/** Fits both drawing surfaces to the pattern area's current width. */
export function fit(): void {
  const wrap = $('plateWrap');
  if (wrap) size(wrap.clientWidth);
}

function observe(): void {
  window.addEventListener('resize', fit);
  const wrap = $('plateWrap');
  try {
    const ro = new ResizeObserver((entries) => {
      const last = entries[entries.length - 1];
      if (last) size(last.contentRect.width);
    });
    if (wrap) ro.observe(wrap);
  } catch (err) {
    warn(err);
  }
  try {
    const io = new IntersectionObserver((entries) => {
      const last = entries[entries.length - 1];
      if (last) setOnScreen(last.isIntersecting);
      kick();
    });
    if (wrap) io.observe(wrap);
  } catch (err) {
    warn(err);
  }
  try {
    const mq = matchMedia('(prefers-reduced-motion: reduce)');
    mq.addEventListener('change', (e) => setReducedMotion(e.matches));
  } catch (err) {
    warn(err);
  }
  document.addEventListener('visibilitychange', () => kick());
}

/** Registers the views that exist, in registry order. */
export function registerViews(): void {
  registerView('resonance', resonanceView);
}

/** The start-up sequence; the engine must have started. */
export function boot(): void {
  installReadouts({
    core: () => {
      try {
        return core();
      } catch {
        return null;
      }
    },
    tonesSounding,
    markOverlay,
    requestStill,
    symmetrySoon,
  });
  registerViews();

  fillMenus();
  syncRadios();
  const score = $('score');
  if (score) score.style.fontVariantNumeric = 'proportional-nums';
  connectControls();

  for (const id of ['plate', 'overlay']) {
    const c = $(id);
    if (c instanceof HTMLCanvasElement) c.width = c.height = 600;
  }
  fit();
  expandedView(fit, {
    button: 'expandVisualization', dialog: 'visualizationDialog', host: 'expandedVisualization',
    panel: 'visualizer', name: 'visualization', available: () => true,
  });
  const analysis = expandedView(fit, {
    button: 'expandAnalysis', dialog: 'analysisDialog', host: 'expandedAnalysis',
    panel: 'trackPanel', name: 'track analysis', opens: 'analysis',
    available: () => $('trackPanel')?.dataset.state === 'ready',
  });
  // The track panel keeps the button current as its state changes.
  if (analysis) {
    const panel = $('trackPanel');
    if (panel) new MutationObserver(() => analysis.sync()).observe(panel, { attributes: true, attributeFilter: ['data-state'] });
  }

  observe();
  setSource(S.source);
  const chips = Array.from(document.querySelectorAll('#overlays [data-overlay]'));
  selectOverlay(chips.find((c) => c.getAttribute('data-overlay') === S.overlay) ?? chips[0]);
  selectMode(S.mode);
  call('readouts');
  kick();
}
