// Inside Chromium for track_report.test.mjs: scans the synthetic four-section
// track with the page's facade and mounts the report on the real markup
// with a fake panel host that records what the report asks of it.
import { loadCore } from '../../binding/core';
import { bindTrack, type TrackResult } from '../../binding/track';
import { createAppContext } from '../../app/context';
import { createReport } from '../../panel/report';
import { createCharts } from '../../panel/charts';
import { bindTrackText } from '../../binding/track_text';
import type { PanelHost, PanelState } from '../../panel/contract';
// A plain module shared with the Node tests.
import { fourSections } from '../fixtures/four_sections.mjs';

async function mount() {
  const wasm = await loadCore(await (await fetch('/core.wasm')).arrayBuffer());
  const ctx = createAppContext(wasm);
  const rate = 48000;
  let r: TrackResult | null = null;
  for (const step of bindTrack(wasm).scanSteps({ type: 'scan', id: 1, rate, a4: 440, lossless: true,
    chans: [fourSections(rate)], label: 'Example · 0:20 · 48 kHz', why: '' })) {
    if ('message' in step && step.message.type === 'done') r = step.message.r;
  }
  const info = { label: 'Example · 0:20 · 48 kHz', nativeRate: rate, lossless: true, demo: true };
  const seeks: number[] = [];
  const warnings: string[] = [];
  let state: PanelState = 'ready';
  let position = 6.5;
  const host: PanelHost = {
    ctx, state: () => state, result: () => r, info: () => info,
    seekPlay: (t) => { seeks.push(t); },
    markSection: (i) => report.markSection(i),
    seek: () => {}, position: () => position, playing: () => false, pause() {}, resume() {},
    warn: (m) => { warnings.push(m); },
  };
  const report = createReport(host);
  // The charts beside it, so the panel looks as it does in the lab.
  const charts = createCharts(host, bindTrackText(wasm));
  // What the controller does around the report on entering "ready".
  const panel = document.getElementById('trackPanel')!;
  panel.dataset.state = 'ready';
  for (const id of ['trOut']) document.getElementById(id)!.hidden = false;
  for (const id of ['timelineEmpty']) document.getElementById(id)!.hidden = true;
  report.show(r!, info);
  charts.show(r!, info);
  return {
    report, charts, seeks, warnings, r: r!,
    setState(s: PanelState) { state = s; },
    setPosition(t: number) { position = t; },
  };
}

(window as unknown as { mountReport: typeof mount }).mountReport = mount;
