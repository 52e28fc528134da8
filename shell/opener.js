// Injected by the shell before the page's own scripts. A link that asks for
// a new window (target _blank, or Ctrl/Shift held) is opened by the user's
// default application instead. Registered on the window, so the page's
// document-level link script has already had its say.
(() => {
  const OPENABLE = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find((node) => node instanceof HTMLAnchorElement);
    if (!link || !link.hasAttribute('href')) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try { url = new URL(link.href, location.href); } catch { return; }
    if (!OPENABLE.has(url.protocol)) return;
    event.preventDefault();
    // The shell registers its handler together with this script.
    window.webkit.messageHandlers.opener.postMessage(JSON.stringify({ cmd: 'open_url', url: url.href }));
  });
})();
