// Puts the comparison of two recordings on the page: a second file session
// for B over the same engine, core and workers as A's, the core's
// comparison, and A/B listening through the page's audio engine (the lab's
// own playback of A pauses while either sounds).

import { bindCompare } from '../binding/compare';
import type { Saver } from '../base/save';
import { createComparePanel } from '../panel/compare_panel';
import type { AppContext } from './context';
import type { PageSession } from './file-session';
import type { FileTransport } from './transport';

export function createCompare(ctx: AppContext, page: PageSession, transport: FileTransport, saver: Saver) {
  return createComparePanel({
    el: (id) => document.getElementById(id),
    owner: ctx.owner,
    text: page.text,
    comparer: bindCompare(ctx.wasm),
    saver,
    listen: {
      context: page.context,
      before: () => { if (transport.playing()) transport.pause(); },
      warn: page.log.warn,
    },
    warn: page.log.warn,
  }, page.session, page.another());
}
