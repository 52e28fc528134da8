// What Node tests import from <build>/node/panel.mjs: the track panel's
// controller without a page.
export { createTrackPanel, STAGE, TEXT, INTEGRITY_BACKSTOP_MS } from './controller';
export { DEMO, shapeDemo } from './demo';
