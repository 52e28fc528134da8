// Outside web links leave the lab: the click becomes a navigation that the
// shell's navigation guard hands to the default browser and refuses, so the
// page stays where it is. Links to the lab's own pages (in-page anchors, the
// guide) and links that ask for a new window are left to the browser, or
// to the shell, which opens them beside the lab: loading them in place
// would throw away a loaded file and its analysis.
document.addEventListener('click', (event) => {
  const target = event.target instanceof Element ? event.target : null;
  const link = target?.closest('a[href]');
  if (!(link instanceof HTMLAnchorElement)) return;
  let url: URL;
  try {
    url = new URL(link.getAttribute('href') ?? '', location.href);
  } catch {
    return;
  }
  if (url.protocol !== 'https:' && url.protocol !== 'http:') return;
  if (url.origin === location.origin || link.target === '_blank') return;
  event.preventDefault();
  location.href = url.href;
});
