// The page's entry point: the engine loads the numeric core and creates the
// application, then start-up fills and connects the window.
import { AbiMismatch } from '../binding/core';
import { startEngine } from './engine';
import { boot } from './startup';

startEngine()
  .then(boot)
  .catch((err: unknown) => {
    try {
      console.warn('Ondaleum:', err);
    } catch {
      // nothing more can be done without a console
    }
    // Without the numeric core nothing can be measured or drawn; say so
    // where the picture would be instead of leaving "starting…" forever.
    const hud = document.getElementById('hud');
    if (hud) {
      hud.textContent = err instanceof AbiMismatch ? err.message : 'The sound analysis could not start. Reload the page to try again.';
    }
  });
