// The direct scan for bench/track_run_bench.mjs: the facade's generator run
// to its end on the page thread, no worker and no slices, over the same
// buffer the panel scans.
import { loadCore } from '../binding/loader';
import { bindTrack } from '../binding/track';
import { runToEnd } from '../scan/driver';

declare global {
  interface Window { directScan(buf: AudioBuffer): Promise<number> }
}

let scan: ReturnType<typeof bindTrack>['scanSteps'] | null = null;

window.directScan = async (buf) => {
  if (!scan) scan = bindTrack(await loadCore(await (await fetch('/core.wasm')).arrayBuffer())).scanSteps;
  const t0 = performance.now();
  const chans = Array.from({ length: buf.numberOfChannels }, (_, c) => buf.getChannelData(c).slice());
  let done = false;
  runToEnd(scan({ id: 1, rate: buf.sampleRate, lossless: true, chans }), (m) => { if (m.type === 'done') done = true; });
  if (!done) throw new Error('the scan did not finish');
  return performance.now() - t0;
};
