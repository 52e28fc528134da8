// The scan worker's program. It is bundled into the page as text and started
// from a blob: URL (scan/worker-source.ts), so there is no second file to
// serve. It instantiates the page's compiled core.wasm, which it receives
// with the scan, and answers "ping" before anything else. A worker the page
// reuses for another scan keeps its instance: the memory the last scan grew
// is already there for the next.
//
// It also checks a whole recording's integrity on its own ("integrity"), for
// a recording that is not scanned: the page ends that worker afterwards, so
// the memory that held the recording goes with it.

import { bindCore } from '../binding/core';
import { loadCore } from '../binding/loader';
import { bindTrack } from '../binding/track';
import { workerLoop, type IntegrityCheck, type WorkerReply } from './run';

interface WorkerScope {
  onmessage: ((e: MessageEvent) => void) | null;
  postMessage(message: unknown, transfer?: Transferable[]): void;
}

const scope = self as unknown as WorkerScope;

let scan: ReturnType<typeof bindTrack>['scanSteps'] | null = null;

const handle = workerLoop(
  (m: WorkerReply, transfer?: Transferable[]) => scope.postMessage(m, transfer ?? []),
  async (module) => (scan ??= bindTrack(await loadCore(module)).scanSteps),
);

async function check(m: IntegrityCheck): Promise<void> {
  try {
    const integ = bindCore(await loadCore(m.module)).integrityOf(m.chans);
    scope.postMessage({ type: 'checked', integ });
  } catch (err) {
    scope.postMessage({ type: 'checked', error: err instanceof Error ? err.message : String(err) });
  }
}

scope.onmessage = (e) => {
  if (e.data && e.data.type === 'integrity') void check(e.data as IntegrityCheck);
  else void handle(e.data);
};
