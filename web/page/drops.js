// Drops: files on the view only, with the copy effect, as the window takes them. Every
// other drag is refused, everywhere on the page: the browser would otherwise open a file
// dropped beside the view, or drop text into it.

const kCopyEffects = ['copy', 'copyLink', 'copyMove', 'all', 'uninitialized'];

// Whether a drag (its types and allowed effect) may be dropped: files from outside the
// page that may be copied.
export function acceptsDrag({types, effectAllowed}, fromPage) {
  return !fromPage && Array.from(types).includes('Files') && kCopyEffects.includes(effectAllowed);
}

// onFile(file) for the first file of a drop on view; onFolder(name) for a folder.
export function takeDrops(view, {onFile, onFolder}) {
  let fromPage = false;  // text dragged out of the view itself is never dropped
  document.addEventListener('dragstart', () => { fromPage = true; });
  document.addEventListener('dragend', () => { fromPage = false; });
  const onView = (target) => target === view || view.contains(target);

  for (const type of ['dragenter', 'dragover']) {
    document.addEventListener(type, (event) => {
      event.preventDefault();
      const accepted = onView(event.target) && acceptsDrag(event.dataTransfer, fromPage);
      event.dataTransfer.dropEffect = accepted ? 'copy' : 'none';
      view.classList.toggle('drop-target', accepted);
    });
  }
  document.addEventListener('dragleave', (event) => {
    if (!event.relatedTarget || !onView(event.relatedTarget)) view.classList.remove('drop-target');
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    view.classList.remove('drop-target');
    if (!onView(event.target) || !acceptsDrag(event.dataTransfer, fromPage)) return;
    const [first] = event.dataTransfer.files;  // of several files only the first
    if (!first) return;
    const entry = event.dataTransfer.items?.[0]?.webkitGetAsEntry?.();
    if (entry?.isDirectory) onFolder(first.name);
    else onFile(first);
  });
}
