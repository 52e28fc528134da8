// A polite announcement for a keyboard cursor: a key held down moves the
// cursor many times a second, and a screen reader would queue a sentence for
// each step; only the latest is said, at most once per ANNOUNCE_MS.

import type { Owner } from '../base/owner';
import { ANNOUNCE_MS } from './chart_tips';

export function throttledAnnouncer(owner: Owner, live: HTMLElement): (text: string) => void {
  let waiting = false;
  let latest = '';
  return (text) => {
    latest = text;
    if (waiting) return;
    waiting = true;
    owner.timeout(() => {
      waiting = false;
      live.textContent = latest;
    }, ANNOUNCE_MS);
  };
}
