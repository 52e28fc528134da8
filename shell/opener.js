// Injected by the shell before the page's own scripts. A web link that asks
// for a new window (target _blank) is opened by the user's default
// application instead. Registered on the window, so the page's
// document-level link script (app/links.ts) has already had its say: it
// turns every other outside link into a navigation the shell's guard hands
// on, and leaves the lab's own pages to the web view.
(() => {
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find((node) => node instanceof HTMLAnchorElement);
    if (!link || !link.hasAttribute('href') || link.target !== '_blank') return;
    let url;
    try { url = new URL(link.href, location.href); } catch { return; }
    if (url.protocol !== 'http:' && url.protocol !== 'https:') return;
    event.preventDefault();
    window.webkit.messageHandlers.opener.postMessage(JSON.stringify({ cmd: 'open_url', url: url.href }));
  });
})();
