// The section gallery: one card per section with its predicted still, its
// harmony, notes and the figure's symmetry; a card plays from its section's
// start. Stills are drawn one per display frame, so a long track never
// blocks the page for more than one of them.

import { bindChladni } from '../binding/chladni';
import { bindOverlays, type SymmetryRecord } from '../binding/overlays';
import { bindTrackText, type CardPlate } from '../binding/track_text';
import type { Section, TrackResult } from '../binding/track';
import { put } from '../base/text';
import type { PanelHost } from './contract';
import { el, nameWithText } from './report_dom';
import { drawStill, stillSide, STILL_G } from './report_still';
import { taskScheduler } from '../scan/tasks';

interface Card {
  i: number;
  li: HTMLLIElement;
  bt: HTMLButtonElement;
  cv: HTMLCanvasElement;
  sm: HTMLElement;
  sym: SymmetryRecord | null;
  blank: boolean;
  /** The surface side the still was drawn at (0: not drawn). */
  side: number;
}

/** The section sounding at t: the last one starting at or before it (−1 before the first). */
export function sectionAt(sections: readonly Section[], t: number): number {
  let at = -1;
  sections.forEach((s, i) => { if (s.start <= t + 1e-6) at = i; });
  return at;
}

export function createGallery(host: PanelHost) {
  const { ctx } = host;
  const chladni = bindChladni(ctx.wasm);
  const overlays = bindOverlays(ctx.wasm);
  const text = bindTrackText(ctx.wasm);
  const { PAL } = ctx.tables;
  const list = () => document.getElementById('trSections');
  let cards: Card[] = [];
  let result: TrackResult | null = null;
  let current = -1;
  /** The frame asked for (> 0), a still queued as a task (-1), or nothing (0). */
  let pending = 0;
  // Counts cancels: a still queued before one is dropped.
  let run = 0;
  const task = taskScheduler();

  function cancel(): void {
    if (pending > 0) cancelAnimationFrame(pending);
    pending = 0;
    run++;
  }

  function label(card: Card): void {
    if (!result) return;
    const plate: CardPlate = card.blank ? { drawn: true, blank: true }
      : card.sym ? { drawn: true, blank: false, sym: card.sym.label } : { drawn: false };
    const w = text.cardText(result.sections[card.i], card.i, plate);
    put(card.sm, w.caption);
    card.bt.setAttribute('aria-label', nameWithText(`${w.title}, ${w.caption}`, w.label));
  }

  function still(card: Card): void {
    const s = result!.sections[card.i];
    const displayed = card.cv.getBoundingClientRect().width;
    const side = stillSide(displayed, typeof devicePixelRatio === 'number' ? devicePixelRatio : 1);
    card.side = side;
    const peaks = Array.from(s.f, (f, k) => ({ f, a: s.a[k] }));
    const E = chladni.chladniStillField(peaks, STILL_G);
    const layers = chladni.chladniStillLayers(E, STILL_G, Math.floor(side / 2), card.i);
    card.blank = !layers;
    // Classified at once: the symmetry grid is shared and reused.
    card.sym = layers ? overlays.classifySymmetry(ctx.kit.chladniSymmetryGrid(E, STILL_G)) : null;
    drawStill(card.cv, side, layers, PAL.bg);
    label(card);
  }

  // Draws the stills from `from` on, one per display frame; a still that
  // fails is logged and the next one still follows.
  function drawFrom(from: number, only: (c: Card) => boolean): void {
    cancel();
    const mine = run;
    const next = (k: number) => {
      while (k < cards.length && !only(cards[k])) k++;
      if (k >= cards.length) return;
      // One still per display frame, each in a task of its own: a frame's
      // callbacks share one task with the lab's render loop.
      pending = requestAnimationFrame(() => {
        pending = -1;  // queued as a task: still drawing
        task(() => {
          if (mine !== run) return;
          pending = 0;
          try {
            still(cards[k]);
          } catch (err) {
            host.warn(`a section still could not be drawn: ${err instanceof Error ? err.message : String(err)}`);
          }
          next(k + 1);
        });
      });
    };
    next(from);
  }

  function markSection(i: number): void {
    if (i === current) return;
    cards[current]?.li.classList.remove('current');
    cards[current]?.bt.removeAttribute('aria-current');
    current = i;
    cards[i]?.li.classList.add('current');
    cards[i]?.bt.setAttribute('aria-current', 'true');
  }

  return {
    build(r: TrackResult): void {
      cancel();
      result = r;
      current = -1;
      cards = r.sections.map((s, i) => {
        const li = el('li', 'section-card');
        const bt = el('button', 'section-play');
        bt.type = 'button';
        const cv = el('canvas', 'section-still');
        cv.width = 8;
        cv.height = 8;
        cv.setAttribute('aria-hidden', 'true');
        const title = el('strong', 'section-title', text.cardText(s, i, { drawn: false }).title);
        const sm = el('span', 'section-caption');
        // The space keeps the title's last word and the caption's first
        // apart in the card's text, as they are apart on screen.
        bt.append(cv, title, ' ', sm);
        bt.addEventListener('click', () => host.seekPlay(s.start));
        li.append(bt);
        const card: Card = { i, li, bt, cv, sm, sym: null, blank: false, side: 0 };
        label(card);
        return card;
      });
      list()?.replaceChildren(...cards.map((c) => c.li));
      markSection(sectionAt(r.sections, host.position()));
      drawFrom(0, () => true);
    },
    markSection,
    /** The layout changed: stills drawn for another width are drawn again. */
    redraw(): void {
      if (!result || pending) return;
      const dpr = typeof devicePixelRatio === 'number' ? devicePixelRatio : 1;
      drawFrom(0, (c) => c.side !== 0 && c.side !== stillSide(c.cv.getBoundingClientRect().width, dpr));
    },
    /** No still is waiting to be drawn. */
    idle: (): boolean => pending === 0,
    /** For tests and diagnostics: the cards' symmetry and blankness. */
    cards: () => cards.map((c) => ({ sym: c.sym?.label ?? null, blank: c.blank, side: c.side })),
  };
}
