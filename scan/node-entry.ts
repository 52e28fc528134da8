// What Node tests import from <build>/node/scan.mjs: the scan run without a
// page.
export { runScan, workerLoop, WORKER_ANSWER_MS, KEEP_WORKER_BYTES } from './run';
