// The page's entry point. Start-up wiring grows here as the lab's
// subsystems land.
import { S, setSource, startEngine, togglePlay, kick, size, warn } from './engine';

startEngine().then(() => {
  const plate = document.getElementById('plate');
  if (plate instanceof HTMLCanvasElement) plate.width = plate.height = 600;
  const overlay = document.getElementById('overlay');
  if (overlay instanceof HTMLCanvasElement) overlay.width = overlay.height = 600;
  const wrap = document.getElementById('plateWrap');
  if (wrap) size(wrap.clientWidth);
  document.getElementById('play')?.addEventListener('click', togglePlay);
  setSource(S.source);
  kick();
}, warn);
