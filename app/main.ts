// The page's entry point: the engine loads the numeric core and creates the
// render loop, then start-up fills and connects the window.
import { startEngine, warn } from './engine';
import { boot } from './startup';

startEngine().then(boot).catch(warn);
