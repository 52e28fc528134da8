// What Node tests import from <build>/node/scan.mjs: the scan run without a
// page.
export { tgRun, workerLoop, WORKER_ANSWER_MS, KEEP_WORKER_BYTES } from './run';
