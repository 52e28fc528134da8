// The markup of the two chart figures: legend, drawing surface, and the
// playhead, cursor and tooltip overlaid on it. Built into the page's empty
// figures, so the page carries no second copy of it.

export interface ChartDom {
  figure: HTMLElement;
  /** Holds the surface and its overlays; the overlays are placed in its coordinates. */
  plot: HTMLElement;
  surface: HTMLCanvasElement;
  head: HTMLElement;
  cursor: HTMLElement;
  tip: HTMLElement;
  tipLead: HTMLElement;
  tipRest: HTMLElement;
}

export interface TimelineDom extends ChartDom {
  /** Polite live region for keyboard announcements. */
  live: HTMLElement;
}

export interface SpecDom extends ChartDom {
  /** The gradient key of the legend. */
  key: HTMLElement;
  /** Holds the "Hz"/"Notes" choice. */
  axis: HTMLElement;
  /** Zoom buttons: time in and out, pitch in and out, reset. */
  zoom: { timeIn: HTMLButtonElement; timeOut: HTMLButtonElement; pitchIn: HTMLButtonElement;
    pitchOut: HTMLButtonElement; reset: HTMLButtonElement };
  /** The shown range, in words. */
  range: HTMLElement;
  /** Horizontal line of the keyboard cursor's frequency. */
  hcursor: HTMLElement;
  /** The range being dragged along an axis. */
  band: HTMLElement;
  /** The line under the chart that reads the point at the pointer or keyboard cursor. */
  readout: HTMLElement;
  /** Polite live region for the keyboard cursor's readout. */
  live: HTMLElement;
}

export const TIMELINE_LABEL = 'Track timeline';
export const TIMELINE_EMPTY = 'No track loaded';
export const SPEC_LABEL = 'Spectrogram of the track: loudness by pitch from C2 to C8 over time';
export const SPEC_CAPTION =
  'Wheel zooms time · Shift + wheel zooms pitch · drag along an axis to zoom to that range · click to jump. '
  + 'Focused: arrows move the cursor · Shift + arrows pan · + − zoom time · Page Up / Page Down zoom pitch · '
  + 'Home shows everything · Enter plays.';
export const READOUT_IDLE =
  'Point at the spectrogram, or focus it and use the arrow keys, to read time, frequency, note and level.';
export const TIMELINE_CAPTION =
  'Click to jump · ← → move 1 s · Shift + arrows move 10 s · Enter plays · Space pauses. Harmony shows 1-second averages.';

function el<K extends keyof HTMLElementTagNameMap>(tag: K, cls: string, text?: string): HTMLElementTagNameMap[K] {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}

function keyItem(swatch: string, label: string): HTMLElement {
  const item = el('span', 'tr-key');
  item.append(el('i', `tr-sw ${swatch}`), document.createTextNode(label));
  return item;
}

function plotOf(figure: HTMLElement): ChartDom {
  const plot = el('div', 'tr-plot');
  const surface = el('canvas', 'tr-surface');
  const head = el('div', 'tr-head');
  const cursor = el('div', 'tr-cursor');
  const tip = el('div', 'tr-tip');
  const tipLead = el('span', 'tr-tip-lead');
  const tipRest = el('span', 'tr-tip-rest');
  head.setAttribute('aria-hidden', 'true');
  cursor.setAttribute('aria-hidden', 'true');
  // The tooltip repeats what the slider's value text and the live region say.
  tip.setAttribute('aria-hidden', 'true');
  // Nothing to point at until the chart is drawn.
  head.hidden = true;
  cursor.hidden = true;
  tip.hidden = true;
  tip.append(tipLead, tipRest);
  plot.append(surface, head, cursor, tip);
  return { figure, plot, surface, head, cursor, tip, tipLead, tipRest };
}

export function buildTimeline(figure: HTMLElement): TimelineDom {
  figure.replaceChildren();
  figure.classList.add('tr-chart', 'tr-timeline');
  const legend = el('div', 'tr-legend');
  legend.append(
    keyItem('tr-sw-harmony', 'Harmony'), keyItem('tr-sw-wave', 'Waveform'),
    keyItem('tr-sw-clip', 'Clipping'), keyItem('tr-sw-section', 'Sections'));
  const dom = plotOf(figure);
  const s = dom.surface;
  s.tabIndex = 0;
  s.setAttribute('role', 'slider');
  s.setAttribute('aria-label', TIMELINE_LABEL);
  s.setAttribute('aria-valuemin', '0');
  s.setAttribute('aria-valuemax', '0');
  s.setAttribute('aria-valuenow', '0');
  s.setAttribute('aria-valuetext', TIMELINE_EMPTY);
  const caption = el('figcaption', 'tr-caption', TIMELINE_CAPTION);
  const live = el('div', 'sr-only');
  live.setAttribute('aria-live', 'polite');
  figure.append(legend, dom.plot, caption, live);
  return { ...dom, live };
}

function button(text: string, title: string, keys: string): HTMLButtonElement {
  const b = el('button', 'btn ghost small', text);
  b.type = 'button';
  b.title = title;
  b.setAttribute('aria-keyshortcuts', keys);
  return b;
}

export function buildSpec(figure: HTMLElement): SpecDom {
  figure.replaceChildren();
  figure.classList.add('tr-chart', 'tr-spec');
  const legend = el('div', 'tr-legend');
  const key = el('i', 'tr-ramp');
  key.setAttribute('aria-hidden', 'true');
  legend.append(el('h3', 'tr-legend-title', 'Spectrogram'), el('span', 'tr-key', 'Quiet'), key,
    el('span', 'tr-key', 'Loud · 72 dB range'), keyItem('tr-sw-pitch', 'Detected pitches'));

  // Labels, zoom and the shown range.
  const tools = el('div', 'tr-tools');
  const axis = el('div', 'axis-host');
  const zoomBox = el('div', 'tr-zoom');
  zoomBox.setAttribute('role', 'group');
  zoomBox.setAttribute('aria-label', 'Zoom the spectrogram');
  const zoom = {
    timeIn: button('Time +', 'Zoom in on time (+)', 'Plus'),
    timeOut: button('Time −', 'Zoom out in time (−)', '-'),
    pitchIn: button('Pitch +', 'Zoom in on pitch (Page Up)', 'PageUp'),
    pitchOut: button('Pitch −', 'Zoom out in pitch (Page Down)', 'PageDown'),
    reset: button('Show all', 'Show the whole track and every pitch (Home)', 'Home'),
  };
  zoomBox.append(zoom.timeIn, zoom.timeOut, zoom.pitchIn, zoom.pitchOut, zoom.reset);
  const range = el('span', 'tr-range');
  tools.append(axis, zoomBox, range);

  const dom = plotOf(figure);
  const s = dom.surface;
  // Focusable, with keys of its own: an application region rather than a still image.
  s.tabIndex = 0;
  s.setAttribute('role', 'application');
  s.setAttribute('aria-label', SPEC_LABEL);
  const hcursor = el('div', 'tr-hcursor');
  const band = el('div', 'tr-band');
  for (const e of [hcursor, band]) {
    e.setAttribute('aria-hidden', 'true');
    e.hidden = true;
  }
  dom.plot.append(hcursor, band);
  const readout = el('p', 'tr-readout', READOUT_IDLE);
  readout.dataset.idle = 'true';
  const caption = el('figcaption', 'tr-caption', SPEC_CAPTION);
  caption.id = 'trSpecKeys';
  s.setAttribute('aria-describedby', caption.id);
  const live = el('div', 'sr-only');
  live.setAttribute('aria-live', 'polite');
  figure.append(legend, tools, dom.plot, readout, caption, live);
  return { ...dom, key, axis, zoom, range, hcursor, band, readout, live };
}
