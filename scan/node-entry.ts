// What Node tests import from <build>/node/track.mjs: the scan run and the
// track panel's controller without a page.
export { tgRun, workerLoop, WORKER_ANSWER_MS, KEEP_WORKER_BYTES } from './run';
export { createTrackPanel, STAGE, TEXT, INTEGRITY_BACKSTOP_MS } from './panel/controller';
export { DEMO, shapeDemo } from './panel/demo';
