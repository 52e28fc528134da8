// The guide's interactive pieces: the glossary search, the two-note explorer
// (which needs the numeric core) and the hand-off between in-page links and a
// search that hides their target.

import { loadPageCore } from '../base/wasm';
import { bindCore } from '../binding/core';
import { attachExplorer } from './explorer';
import { attachGlossary } from './search';

const glossary = attachGlossary(document);

// A card the address points at must be visible, whatever the search says.
function reveal(id: string): void {
  if (!glossary.isHidden(id)) return;
  glossary.clear();
  document.getElementById(id)?.scrollIntoView();
}

const fragment = (hash: string) => {
  try {
    return decodeURIComponent(hash.replace(/^#/, ''));
  } catch {
    return '';
  }
};

window.addEventListener('hashchange', () => reveal(fragment(location.hash)));

// Smooth scrolling starts only once the page has settled: the jump to the
// address's anchor on opening is aimed before the web fonts reflow the text,
// and only an instant jump is kept in place across that reflow.
void Promise.all([
  document.fonts.ready,
  new Promise((resolve) => (document.readyState === 'complete' ? resolve(null) : addEventListener('load', resolve, { once: true }))),
]).then(() => document.documentElement.classList.add('settled'));

// Capture phase: the search is cleared before the browser scrolls to the card.
document.addEventListener('click', (event) => {
  const link = event.target instanceof Element ? event.target.closest('a[href^="#"]') : null;
  if (link) reveal(fragment(link.getAttribute('href') ?? ''));
}, true);

// The readable default example stays on the page until the core answers.
const fallback = document.getElementById('exploreFallback');
if (fallback) fallback.hidden = true;
loadPageCore()
  .then((wasm) => {
    attachExplorer(document, bindCore(wasm));
    document.documentElement.dataset.explorer = 'ready';
  })
  .catch((err: unknown) => {
    if (fallback) fallback.hidden = false;
    document.documentElement.dataset.explorer = 'unavailable';
    console.warn('Ondaleum:', err);
  });
