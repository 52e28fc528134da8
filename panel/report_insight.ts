// The overall sound insight under the timeline: filled from the result's
// words, kept closed while the user listens, and opened with a spoken
// announcement when playback of the analysed file reaches its natural end
// (at once when the result is ready, or as soon as it arrives).

import type { InsightWords } from '../binding/track_words';
import { put } from '../base/text';
import type { PanelHost } from './contract';

/** Spoken when playback finishes before the scan does. */
const PREPARING = 'Playback finished. Preparing the whole-track result.';
/** Where the block's top comes to rest in the expanded dialog's panel, px. */
const DIALOG_TOP_GAP = 40;

/** Element id of each text of the insight words. */
const IDS: Readonly<Record<keyof InsightWords, string>> = {
  status: 'trackInsightStatus',
  scope: 'trackInsightScope',
  harmonyScore: 'trackHarmonyScore',
  harmonyLabel: 'trackHarmonyLabel',
  energyScore: 'trackEnergyScore',
  energyLabel: 'trackEnergyLabel',
  integrityLabel: 'trackIntegrityLabel',
  integrityNote: 'trackIntegrityNote',
  responseLabel: 'trackResponseLabel',
  feelings: 'trackFeelings',
  responseReason: 'trackResponseReason',
  rms: 'trackInsightRms',
  centroid: 'trackInsightCentroid',
  bass: 'trackInsightBass',
  flux: 'trackInsightFlux',
  shares: 'trackInsightShares',
  coverage: 'trackInsightCoverage',
  caution: 'trackInsightCaution',
};

const putText = (id: string, text: string) => put(document.getElementById(id), text);

export function createInsight(host: PanelHost) {
  const block = () => document.getElementById('trackInsight') as HTMLDetailsElement | null;
  const announce = (text: string) => putText('trackInsightAnnouncement', text);
  let finished = false;

  const reduceMotion = () => typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;

  function render(): void {
    const w = host.result()?.words?.report;
    const b = block();
    if (!w || !b) return;
    const t = finished ? w.insightFinished : w.insight;
    for (const k of Object.keys(IDS) as (keyof InsightWords)[]) putText(IDS[k], t[k]);
    b.dataset.completed = String(finished);
  }

  // In the expanded dialog the panel scrolls inside it: bring the opened
  // block into view there, if nothing has changed meanwhile.
  function scrollInDialog(): void {
    const dialog = document.getElementById('analysisDialog') as HTMLDialogElement | null;
    if (!dialog?.open) return;
    const r = host.result();
    host.ctx.owner.frame(() => {
      const b = block();
      const panel = document.getElementById('trackPanel');
      if (!dialog.open || !finished || host.result() !== r || host.state() !== 'ready') return;
      if (!b || !panel || b.hidden || !b.open || !panel.contains(b)) return;
      const top = Math.max(0, panel.scrollTop + b.getBoundingClientRect().top - panel.getBoundingClientRect().top - DIALOG_TOP_GAP);
      panel.scrollTo({ top, behavior: reduceMotion() ? 'auto' : 'smooth' });
    });
  }

  function reveal(): void {
    const r = host.result();
    const b = block();
    if (host.state() !== 'ready' || !r?.words || !b) return;
    render();
    b.hidden = false;
    b.open = true;
    announce(r.words.report.announcement);
    scrollInDialog();
  }

  return {
    /** A new result: the block shows closed, or opens when playback already finished. */
    show(): void {
      const b = block();
      if (!b) return;
      b.open = false;
      render();
      b.hidden = false;
      if (finished) reveal();
    },
    reset(): void {
      finished = false;
      const b = block();
      if (b) {
        b.open = false;
        b.hidden = true;
        b.dataset.completed = 'false';
      }
      announce('');
    },
    playstate(on: boolean): void {
      if (!on) return;
      finished = false;
      render();
    },
    ended(): void {
      finished = true;
      if (host.state() === 'ready') reveal();
      else if (host.state() === 'scanning') announce(PREPARING);
    },
  };
}
