// The page's entry point: the engine loads the numeric core and creates the
// render loop, then start-up fills and connects the window.
import { startEngine, warn } from './engine';
import { boot } from './startup';

startEngine()
  .then(boot)
  .catch((err: unknown) => {
    warn(err);
    // Without the numeric core nothing can be measured or drawn; say so
    // where the picture would be instead of leaving "starting…" forever.
    const hud = document.getElementById('hud');
    if (hud) hud.textContent = 'The sound analysis could not start. Reload the page to try again.';
  });
