// Outside web links leave the lab: the click becomes a navigation that the
// shell's navigation guard hands to the default browser and refuses, so the
// page stays where it is. Other links (in-page anchors, the guide) are left
// to the browser.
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
  if (url.protocol === 'https:' || url.protocol === 'http:') {
    event.preventDefault();
    location.href = url.href;
  }
});
