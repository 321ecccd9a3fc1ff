// The page's main line: the two boxes, the drop rules of the window, the view of the text
// and the status line that says what happened. Text from a file only ever becomes the
// editor's document, never markup.
import {chooseKernel, loadDecoder, startDecode} from './decode.js';
import {takeDrops} from './drops.js';
import {appendSpec, copyRefusedText, kCopyLimit, makeView, newState, viewExtensions} from './editor.js';
import {download, downloadLimitFor, downloadName} from './saving.js';
import {doneText, readFailureText, readingText, savedText, say as sayOn, settle as settleOn, tooLargeText}
  from './status.js';

const root = document.documentElement;
const viewBox = document.getElementById('source-view');
const statusLine = document.getElementById('status');
const saveButton = document.getElementById('save');
const lineNumbersBox = document.getElementById('line-numbers');
const autoSaveBox = document.getElementById('auto-save');
const chooser = document.getElementById('chooser');

const kernel = chooseKernel(location.hash);
const decoder = loadDecoder(kernel);
root.dataset.kernel = kernel;

const say = (words, options) => sayOn(statusLine, words, options);
const settle = (state) => settleOn(root, state);

let copyLimit = kCopyLimit;
let downloadLimit = downloadLimitFor(navigator.userAgent);
const extensions = viewExtensions({
  copyLimit: () => copyLimit,
  onCopyRefused: (chars, limit) => say(copyRefusedText(chars, limit), {failed: true}),
});
const view = makeView(viewBox, newState('', extensions));

// ---- Saving FILE.txt --------------------------------------------------------------------

let lastDecode = null;  // the decode on show: its name, size, lines and FILE.txt's bytes
const downloads = [];  // the names of the downloads handed to the browser, in order
let fill = null;  // the drop being decoded: {decode, name, size, read, previous, changed, shown, ...}

// Downloads FILE.txt where the browser can; the status line's words for the decode and
// the save.
function sayDoneAndSave(decode) {
  const name = downloadName(decode.name);
  if (decode.saved.size > downloadLimit) {
    say(tooLargeText(decode, name, downloadLimit), {failed: true});
    return;
  }
  download(decode.saved, name);
  downloads.push(name);
  say(savedText(decode, name));
}
// Save is off while a file fills the view: it saves the decode on show.
saveButton.addEventListener('click', () => {
  if (lastDecode && !fill) sayDoneAndSave(lastDecode);
});

// For tests and the console: the view's whole text, its lines, FILE.txt's bytes, the
// editor, whether a file is being decoded, the downloads handed to the browser, and the
// largest download and copy the page allows (which a test lowers to see a refusal).
window.z80recodeView = {
  text: () => view.state.doc.toString(), lines: () => view.state.doc.lines, saved: () => lastDecode?.saved,
  view, filling: () => fill !== null, downloads: () => [...downloads],
  set downloadLimit(bytes) { downloadLimit = bytes; }, get downloadLimit() { return downloadLimit; },
  set copyLimit(chars) { copyLimit = chars; }, get copyLimit() { return copyLimit; },
};

// ---- Decoding a file --------------------------------------------------------------------

// Nothing changes but the status line: the view goes back to what it showed.
function fail(words) {
  if (fill) {
    fill.decode.stop();
    if (fill.changed) view.setState(fill.previous);
  }
  fill = null;
  saveButton.disabled = !lastDecode;
  say(words, {failed: true});
  settle('unchanged');
}

let progressPending = false;
function sayProgress(current) {
  if (progressPending) return;
  progressPending = true;
  setTimeout(() => {
    progressPending = false;
    if (fill === current) say(readingText(current.name, current.size, current.read), {busy: true});
  }, 100);
}

// Pieces wait for the next frame, and go in together: one change of the document a frame.
function appendPieces(current) {
  if (current.pending.length === 0) return;
  const text = current.pending.join('');
  current.pending = [];
  if (!current.shown) {
    current.shown = true;
    current.changed = true;
    view.setState(newState(text, extensions));
  } else {
    view.dispatch(appendSpec(view.state, text));
  }
}

// A drop, or a file chosen: the boxes are read now, and this file replaces any other
// still being decoded. Its text is shown as it comes; should the file fail to be read to
// its end, the view goes back to what it showed before.
function decodeFile(file) {
  if (fill) fill.decode.stop();
  // previous: what the view showed before the first of these drops; changed: whether a
  // drop since has shown anything.
  const current = {name: file.name, size: file.size, read: 0, previous: fill?.previous ?? view.state,
    changed: fill?.changed ?? false, shown: false, pending: [], frame: 0};
  fill = current;
  root.dataset.state = 'filling';
  saveButton.disabled = true;
  say(readingText(current.name, current.size), {busy: true});
  const autoSave = autoSaveBox.checked;
  current.decode = startDecode(decoder, file, lineNumbersBox.checked, {
    piece(text) {
      current.pending.push(text);
      if (!current.frame) {
        current.frame = requestAnimationFrame(() => {
          current.frame = 0;
          if (fill === current) appendPieces(current);
        });
      }
    },
    progress(read) {
      current.read = read;
      sayProgress(current);
    },
    done({lines, saved}) {
      cancelAnimationFrame(current.frame);
      appendPieces(current);
      if (!current.shown) view.setState(newState('', extensions));
      fill = null;
      lastDecode = {name: current.name, size: current.size, lines, saved};
      saveButton.disabled = false;
      if (autoSave) sayDoneAndSave(lastDecode);
      else say(doneText(lastDecode));
      settle('shown');
    },
    unreadable(failure) {
      fail(`${readFailureText(current.name, failure)} The view is unchanged; nothing was saved.`);
    },
    failed(error) {
      fail(`${current.name} could not be decoded: ${error}. The view is unchanged; nothing was saved.`);
    },
  });
}

// ---- Drops and the chooser --------------------------------------------------------------

takeDrops(viewBox, {
  onFile: decodeFile,
  // A folder dropped during a fill ends it as a failure does.
  onFolder: (name) => fail(`${name} is a folder, not a file. The view is unchanged.`),
});

document.getElementById('choose').addEventListener('click', () => chooser.click());
chooser.addEventListener('change', () => {
  const [first] = chooser.files;
  chooser.value = '';  // choosing the same file again decodes it again
  if (first) decodeFile(first);
});
