// The status line's words, and the page's state for whoever drives it. The words are
// plain functions of plain values, so that they are tested without a browser.

export const bytesText = (n) => `${n.toLocaleString('en')} byte${n === 1 ? '' : 's'}`;
export const sizeText = (n) => n < 1e6 ? bytesText(n) : `${(n / 1e6).toFixed(1)} MB`;
export const charsText = (n) => `${n.toLocaleString('en')} character${n === 1 ? '' : 's'}`;

// decode: {name, size, lines}
export const doneText = (decode) => `${decode.name}: ${bytesText(decode.size)}, ` +
  `${decode.lines.toLocaleString('en')} line${decode.lines === 1 ? '' : 's'}, done.`;

// A decode saved as name (said apart where the browser was given another name than
// FILE.txt), or too large for this browser's downloads (decode.saved: FILE.txt's bytes).
export const savedText = (decode, name) =>
  `${doneText(decode)} ${name === `${decode.name}.txt` ? `Saved ${name}.` : `Saved as ${name}.`}`;
export const tooLargeText = (decode, name, limit) =>
  `${doneText(decode)} ${name} (${sizeText(decode.saved.size)}) is larger than this browser downloads whole ` +
  `(${sizeText(limit)}), so it was not saved: use z80recode-cli ${decode.name}.`;

export const readingText = (name, size, read) => read === undefined
  ? `${name}: ${sizeText(size)}, reading…`
  : `${name}: ${sizeText(size)}, reading… ${size ? Math.floor(read / size * 100) : 100} %`;

// What a failed read means, by the error's name and where it came: the browser's own
// words say less (WebKit's NotFoundError reads "The object can not be found here.",
// Firefox's AbortError "The operation was aborted. "), and a file that could not be read
// at all was not changed while it was read.
const kReadFailures = {
  NotFoundError: ['it was moved or removed', 'the file was changed, moved or removed while it was read'],
  NotReadableError: ['this browser may not read it (its permissions, or it is no plain file)',
    'the file changed or became unreadable while it was read'],
  AbortError: ['this browser could not read it', 'the file changed or became unreadable while it was read'],
};
export function readFailureText(name, {at, errorName, error}) {
  const known = kReadFailures[errorName];
  const own = String(error || '').trim().replace(/\.+$/, '');
  const why = known ? known[at > 0 ? 1 : 0] : own || kReadFailures.AbortError[at > 0 ? 1 : 0];
  return at > 0 ? `${name} could not be read to its end: ${why}.` : `${name} could not be read: ${why}.`;
}

// A failure is shown apart from the ordinary words, so that it is not read past.
export function say(line, words, {busy = false, failed = false} = {}) {
  line.textContent = words;
  line.setAttribute('aria-busy', String(busy));
  line.classList.toggle('failed', failed);
}

// The page's state on its root element: filling, shown or unchanged, and how many drops
// have been handled to their end.
export function settle(root, state) {
  root.dataset.state = state;
  root.dataset.handled = String(Number(root.dataset.handled || 0) + 1);
}
