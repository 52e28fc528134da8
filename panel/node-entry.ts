// What Node tests import from <build>/node/panel.mjs: the file session and
// the track panel's controller without a page.
export { createTrackPanel, STAGE, TEXT } from './controller';
export { createFileSession, INTEGRITY_BACKSTOP_MS } from '../session/file-session';
export { DEMO, shapeDemo } from './demo';
