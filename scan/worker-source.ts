// Starting scan workers from the program bundled into the page. The blob: URL
// is made once and reused; a scan starts a new worker from it unless the
// worker of a scan that just finished is kept for it. The page's
// content security policy allows workers and scripts from blob: for exactly
// this.

import workerSource from 'bundle-text:./worker.ts';

export { workerSource };

const urls = new Map<string, string>();

function urlOf(source: string): string {
  let u = urls.get(source);
  if (!u) {
    u = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    urls.set(source, u);
  }
  return u;
}

/**
 * A new scan worker; throws when the platform cannot start one. A silent
 * worker (for checking the fallback) starts the same way but never answers.
 */
export function startScanWorker(silent = false): Worker {
  return new Worker(urlOf(silent ? '// never answers\n' : workerSource));
}
