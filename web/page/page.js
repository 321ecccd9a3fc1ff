// The page's main line: the two boxes, the drop rules of the window, the view of the text
// and the status line that says what happened. Text from a file only ever becomes text
// nodes.
'use strict';

const view = document.getElementById('source-view');  // scrolls
const space = document.getElementById('source-space');  // as tall as the rows (or kMaxHeight)
const rowsEl = document.getElementById('source-text');  // the rows in sight, editable
const statusLine = document.getElementById('status');
const saveButton = document.getElementById('save');
const lineNumbersBox = document.getElementById('line-numbers');
const autoSaveBox = document.getElementById('auto-save');
const chooser = document.getElementById('chooser');

// Where contenteditable="plaintext-only" is not known, plain editing still works.
if (rowsEl.contentEditable !== 'plaintext-only') rowsEl.contentEditable = 'true';

// The module the browser can run: SIMD128 where it validates (a module of one SIMD
// instruction), else the plain one. "#scalar" in the address asks for the plain one.
const kSimdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3,
  2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11]);
const kernel = location.hash !== '#scalar' && WebAssembly.validate(kSimdProbe) ? 'simd128' : 'scalar';
const decoderBytes = Uint8Array.from(atob(document.getElementById(`decoder-${kernel}`).textContent.trim()),
  (c) => c.charCodeAt(0));
const workerUrl = URL.createObjectURL(
  new Blob([document.getElementById('worker-source').textContent], {type: 'text/javascript'}));
document.documentElement.dataset.kernel = kernel;

// ---- The text: pieces that each begin a row ---------------------------------------------

// A piece is decoded bytes (from the worker, lines ended by CR LF) or a string of edits,
// with its rows and every kMarkRows-th row start. before[i] is the rows of the pieces
// before piece i. A text that ends with a line end shows one empty row more, where the
// caret can go, as in any text field.
function newText() {
  return {pieces: [], before: [0], rows: 0, endsLine: false};
}
function makePiece(unit) {
  return {unit, ...countRows(unit, unit.length)};
}
function pieceEndsLine(piece) {
  const last = piece.unit[piece.unit.length - 1];
  return last === 10 || last === '\n';
}
function recount(text) {
  text.pieces = text.pieces.filter((p) => p.unit.length > 0);
  text.before = [0];
  for (const piece of text.pieces) text.before.push(text.before.at(-1) + piece.rows);
  text.endsLine = text.pieces.length > 0 && pieceEndsLine(text.pieces.at(-1));
  text.rows = text.before.at(-1) + (text.endsLine ? 1 : 0);
}
function addPiece(text, piece) {
  text.pieces.push(piece);
  text.before.push(text.before.at(-1) + piece.rows);
  text.endsLine = pieceEndsLine(piece);
  text.rows = text.before.at(-1) + (text.endsLine ? 1 : 0);
}

// The piece in which row k starts, and where.
function findRow(text, k) {
  let low = 0, high = text.pieces.length - 1;
  while (low < high) {
    const mid = (low + high + 1) >> 1;
    if (text.before[mid] <= k) low = mid; else high = mid - 1;
  }
  const piece = text.pieces[low];
  const j = k - text.before[low];
  let start = piece.marks[Math.floor(j / kMarkRows)];
  for (let n = j % kMarkRows; n > 0; --n) start = nextRowStart(piece.unit, start, piece.unit.length);
  return {index: low, piece, start};
}

// A row's characters, without its line end, and whether a line end follows them.
function rowChars(unit, start, end) {
  if (typeof unit === 'string') {
    const endsLine = unit[end - 1] === '\n';
    return {chars: unit.slice(start, endsLine ? end - 1 : end), endsLine};
  }
  let stop = end;
  const endsLine = unit[stop - 1] === 10;
  if (endsLine) --stop;
  if (endsLine && stop > start && unit[stop - 1] === 13) --stop;
  return {chars: latin1(unit.subarray(start, stop)), endsLine};
}
// Byte b is the character U+00b: the text's 8-bit characters shown as Latin-1.
function latin1(bytes) {
  let out = '';
  for (let at = 0; at < bytes.length; at += 8192)
    out += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
  return out;
}

// count rows from row k, in order.
function rowsFrom(text, k, count) {
  const out = [];
  const real = text.before.at(-1);
  if (k < real) {
    let {index, piece, start} = findRow(text, k);
    while (out.length < count && k + out.length < real) {
      const end = nextRowStart(piece.unit, start, piece.unit.length);
      out.push(rowChars(piece.unit, start, end));
      start = end;
      if (start >= piece.unit.length) {
        piece = text.pieces[++index];
        start = 0;
      }
    }
  }
  while (out.length < count && k + out.length < text.rows) out.push({chars: '', endsLine: false});
  return out;
}

// The whole text, as the view shows it (lines ended by a line feed).
function wholeText(text) {
  return text.pieces.map((p) => typeof p.unit === 'string' ? p.unit : latin1(p.unit).replaceAll('\r\n', '\n'))
    .join('');
}

// The whole text as UTF-8 for the clipboard, with its characters counted, made a few
// pieces at a time between turns of the event loop: as one string, a text of hundreds of
// MB would hold the page for seconds (and Chromium has lost the tab doing so). The blob
// is one of blobs, each made in its own step: one made of all the bytes at the end would
// copy them at once (0.4 s for 460 MB in Chromium, 2 s in WebKit).
async function wholeTextBlob(text) {
  const parts = [];
  let chars = 0;
  let scratch = new Uint8Array(0);
  let turn = performance.now();
  for (const {unit} of text.pieces) {
    if (typeof unit === 'string') {
      parts.push(unit);
      chars += unit.length;
    } else {
      // Byte b is U+00b: two bytes of UTF-8 from 80 on; CR LF becomes LF. The bytes are
      // made in one scratch buffer, which the blob copies.
      if (scratch.length < unit.length * 2) scratch = new Uint8Array(unit.length * 2);
      const out = scratch;
      let n = 0;
      for (let i = 0; i < unit.length; ++i) {
        const b = unit[i];
        if (b < 0x80) {
          if (b !== 13 || unit[i + 1] !== 10) out[n++] = b;
          else --chars;
        } else {
          out[n++] = 0xc0 | (b >> 6);
          out[n++] = 0x80 | (b & 0x3f);
        }
      }
      parts.push(new Blob([out.subarray(0, n)]));  // copied now, a step at a time
      chars += unit.length;
    }
    if (performance.now() - turn > 8) {
      await new Promise((resolve) => setTimeout(resolve));
      turn = performance.now();
    }
  }
  return {blob: new Blob(parts, {type: 'text/plain'}), chars};
}

// The text from row a, offset x, to row b, offset y.
function textBetween(text, a, x, b, y) {
  const parts = [];
  rowsFrom(text, a, b - a + 1).forEach(({chars, endsLine}, i) => {
    const row = a + i;
    const from = row === a ? x : 0;
    if (row === b) parts.push(chars.slice(from, y));
    else parts.push(chars.slice(from), endsLine ? '\n' : '');
  });
  return parts.join('');
}

// Splits pieces so that row k begins one; gives its index.
function splitAtRow(text, k) {
  if (k >= text.before.at(-1)) return text.pieces.length;
  const {index, piece, start} = findRow(text, k);
  if (start === 0) return index;
  const unit = piece.unit;
  const left = typeof unit === 'string' ? unit.slice(0, start) : unit.subarray(0, start);
  const right = typeof unit === 'string' ? unit.slice(start) : unit.subarray(start);
  text.pieces.splice(index, 1, makePiece(left), makePiece(right));
  recount(text);
  return index + 1;
}

// Rows a to b (not included) become chars: an edit. The decoded bytes are never changed
// (Save writes them), the edited rows are a piece of their own.
function replaceRows(text, a, b, chars) {
  const end = splitAtRow(text, b);
  const begin = splitAtRow(text, a);
  text.pieces.splice(begin, end - begin, ...(chars ? [makePiece(chars)] : []));
  recount(text);
}

// ---- The view: the rows in sight, and the scroll position mapped to rows ----------------

// Browsers cap an element's height (Firefox at about 17.9 million pixels, Chromium at 33.5
// million), so the space scrolled through is at most kMaxHeight; beyond it, the scroll
// bar's position says where in the text the view is, and a turn of the wheel, the caret
// keys and the scroll bar's arrows move the text by as many rows as pixels they scroll.
const kMaxHeight = 8_000_000;
const kMargin = 25;  // rows drawn above and below those in sight

const rowHeight = (() => {
  const probe = document.createElement('div');
  probe.textContent = 'X';
  rowsEl.append(probe);
  const height = probe.getBoundingClientRect().height;
  probe.remove();
  return height || 16;
})();
view.style.setProperty('--row', `${rowHeight}px`);

let shown = newText();  // the text in the view
const sight = {first: 0, from: 0, to: 0, lastTop: 0, fineUntil: 0, stale: true};
let caret = null;  // the selection, in rows: {anchor: [row, offset], focus: [row, offset]}
let allSelected = false;  // Ctrl+A: the whole text, most of it not drawn

const rowsInSight = () => Math.ceil(view.clientHeight / rowHeight) + 1;
const maxFirst = () => Math.max(0, shown.rows + 1 - view.clientHeight / rowHeight);
const spaceHeight = () => Math.min(kMaxHeight, (shown.rows + 1) * rowHeight);
const maxTop = () => Math.max(1, spaceHeight() - view.clientHeight);
const scaled = () => (shown.rows + 1) * rowHeight > kMaxHeight;
const clampFirst = (first) => Math.min(maxFirst(), Math.max(0, first));

function setTop(first) {
  sight.first = clampFirst(first);
  const top = Math.round(sight.first / Math.max(maxFirst(), 1e-9) * maxTop());
  if (Math.abs(view.scrollTop - top) >= 1) view.scrollTop = top;
  sight.lastTop = view.scrollTop;
}

// Where in the drawn rows a DOM position is: [row, offset] or null.
function rowPosition(node, offset) {
  if (!rowsEl.contains(node)) return null;
  let block = node;
  while (block.parentNode !== rowsEl) {
    if (block === rowsEl) return [sight.from, 0];
    block = block.parentNode;
  }
  const index = Array.prototype.indexOf.call(rowsEl.childNodes, block);
  let chars = 0;
  if (node === block && node.nodeType === Node.ELEMENT_NODE) {
    for (let i = 0; i < offset; ++i) chars += node.childNodes[i].textContent.length;
  } else {
    const walker = document.createTreeWalker(block, NodeFilter.SHOW_TEXT);
    for (let t = walker.nextNode(); t && t !== node; t = walker.nextNode()) chars += t.data.length;
    chars += node.nodeType === Node.TEXT_NODE ? offset : 0;
  }
  return [sight.from + index, chars];
}
// The DOM position of [row, offset], if that row is drawn.
function domPosition([row, offset]) {
  const block = rowsEl.childNodes[row - sight.from];
  if (!block) return null;
  const node = block.firstChild;
  if (!node || node.nodeType !== Node.TEXT_NODE) return {node: block, offset: 0};
  return {node, offset: Math.min(offset, node.data.length)};
}

function keepSelection() {
  const selection = document.getSelection();
  if (!selection || selection.rangeCount === 0) return;
  const anchor = rowPosition(selection.anchorNode, selection.anchorOffset);
  const focus = rowPosition(selection.focusNode, selection.focusOffset);
  if (anchor && focus) caret = {anchor, focus};
}
function restoreSelection() {
  if (!caret || document.activeElement !== rowsEl) return;
  const anchor = domPosition(caret.anchor), focus = domPosition(caret.focus);
  if (!anchor || !focus) return;
  document.getSelection().setBaseAndExtent(anchor.node, anchor.offset, focus.node, focus.offset);
}

// Draws the rows in sight and kMargin more on either side, again only when the sight
// nears the end of those drawn.
function draw({keep = true} = {}) {
  space.style.height = `${spaceHeight()}px`;
  if (!scaled()) sight.first = clampFirst(view.scrollTop / rowHeight);
  const top = Math.floor(sight.first);
  const inSight = rowsInSight();
  const near = top - kMargin / 2 < sight.from && sight.from > 0 ||
               top + inSight + kMargin / 2 > sight.to && sight.to < shown.rows;
  if (sight.stale || near || sight.to > shown.rows) {
    const from = Math.max(0, top - kMargin);
    const to = Math.min(shown.rows, top + inSight + kMargin);
    if (keep) keepSelection();
    const blocks = rowsFrom(shown, from, to - from).map(({chars, endsLine}) => {
      const block = document.createElement('div');
      block.textContent = chars;
      if (endsLine) block.dataset.end = '';
      return block;
    });
    rowsEl.replaceChildren(...blocks);
    Object.assign(sight, {from, to, stale: false});
    restoreSelection();
  }
  rowsEl.style.top = `${(view.scrollTop - (sight.first - sight.from) * rowHeight).toFixed(2)}px`;
  rowsEl.classList.toggle('empty', shown.rows === 0);
}

let drawPending = false;
function scheduleDraw() {
  if (drawPending) return;
  drawPending = true;
  requestAnimationFrame(() => {
    drawPending = false;
    draw();
  });
}

view.addEventListener('scroll', () => {
  // lastTop is where the rows in sight put the scroll bar: a scroll to it (one the page
  // made itself, or one back to it before the event came) moves nothing.
  const top = view.scrollTop;
  if (top === sight.lastTop) return;
  const delta = top - sight.lastTop;
  // The caret keys scroll a row or a page: then the text moves by as much, not by the
  // scroll bar's scale.
  if (scaled() && performance.now() < sight.fineUntil && Math.abs(delta) < 2 * view.clientHeight &&
      top > 0 && top < maxTop() - 1) {
    setTop(sight.first + delta / rowHeight);
  } else {
    sight.first = clampFirst(top / maxTop() * maxFirst());
    sight.lastTop = top;
  }
  draw();
});
view.addEventListener('wheel', (event) => {
  if (!scaled() || event.ctrlKey || event.deltaY === 0) return;
  event.preventDefault();
  const unit = event.deltaMode === 1 ? rowHeight : event.deltaMode === 2 ? view.clientHeight : 1;
  view.scrollLeft += event.deltaX * unit;
  setTop(sight.first + event.deltaY * unit / rowHeight);
  draw();
}, {passive: false});
new ResizeObserver(() => { sight.stale = true; scheduleDraw(); }).observe(view);

// Keys that move beyond the drawn rows: to the text's start and end, and the whole text.
rowsEl.addEventListener('keydown', (event) => {
  if (['Control', 'Meta', 'Shift', 'Alt'].includes(event.key)) return;  // the chord is still to come
  sight.fineUntil = performance.now() + 500;
  const ctrl = event.ctrlKey || event.metaKey;
  if (ctrl && event.key === 'a') {
    event.preventDefault();
    allSelected = true;
    document.getSelection().selectAllChildren(rowsEl);
    return;
  }
  if (!(ctrl && event.key === 'c')) allSelected = false;
  if (ctrl && (event.key === 'End' || event.key === 'Home')) {
    event.preventDefault();
    const atEnd = event.key === 'End';
    setTop(atEnd ? maxFirst() : 0);
    const row = atEnd ? Math.max(0, shown.rows - 1) : 0;
    const [last] = rowsFrom(shown, row, 1);
    caret = {anchor: [row, atEnd && last ? last.chars.length : 0]};
    caret.focus = caret.anchor;
    sight.stale = true;
    draw({keep: false});
  }
});
rowsEl.addEventListener('mousedown', () => { allSelected = false; });
// A click in the view below the text puts the caret at its end, as in a text field.
view.addEventListener('mousedown', (event) => {
  if (event.target !== view && event.target !== space) return;
  event.preventDefault();
  rowsEl.focus();
  const selection = document.getSelection();
  selection.selectAllChildren(rowsEl);
  selection.collapseToEnd();
});
// Ctrl+A selects the drawn rows too; any other selection ends it.
function wholeRowsSelected() {
  const selection = document.getSelection();
  if (!selection || selection.rangeCount === 0) return false;
  const range = selection.getRangeAt(0);
  return range.startContainer === rowsEl && range.startOffset === 0 && range.endContainer === rowsEl &&
         range.endOffset === rowsEl.childNodes.length;
}
document.addEventListener('selectionchange', () => {
  if (allSelected && !wholeRowsSelected()) allSelected = false;
  if (!drawPending) keepSelection();
});

// An edit changes the drawn rows: they become a piece of their own.
function blockText(block) {
  let chars = '';
  for (const node of block.childNodes) {
    if (node.nodeType === Node.TEXT_NODE) chars += node.data;
    else if (node.nodeName === 'BR') chars += '\n';
    else if (node.nodeType === Node.ELEMENT_NODE) chars += (chars && !chars.endsWith('\n') ? '\n' : '') + blockText(node);
  }
  return chars;
}
rowsEl.addEventListener('input', () => {
  allSelected = false;
  const chars = Array.from(rowsEl.childNodes, (node) => {
    if (node.nodeType === Node.TEXT_NODE) return node.data;
    return blockText(node) + (node.dataset?.end !== undefined || node.nodeName === 'BR' ? '\n' : '');
  }).join('');
  const before = shown.rows;
  replaceRows(shown, sight.from, Math.min(sight.to, shown.before.at(-1)), chars);
  sight.to += shown.rows - before;
  space.style.height = `${spaceHeight()}px`;
  keepSelection();
});

// A whole text longer than this goes to the clipboard in steps (wholeTextBlob), through
// the asynchronous clipboard, with its progress on the status line.
const kCopyAtOnce = 2_000_000;

let copying = null;  // the text being copied whole
async function copyWhole(text) {
  copying = text;
  say('Copying the whole text…', {busy: true});
  let chars = 0;
  const blob = wholeTextBlob(text).then((whole) => {
    chars = whole.chars;
    return whole.blob;
  });
  try {
    await navigator.clipboard.write([new ClipboardItem({'text/plain': blob})]);
    if (copying === text) say(`Copied the whole text: ${chars.toLocaleString('en')} characters.`);
  } catch (error) {
    if (copying === text) say(`The whole text could not be copied: ${error.message || error}. Save gives it as a file.`, {failed: true});
  }
  if (copying === text) copying = null;
}

// Copying gives the text's own characters, lines in rows whole; Ctrl+A the whole text.
rowsEl.addEventListener('copy', (event) => {
  let chars;
  if (allSelected && wholeRowsSelected()) {
    const size = shown.pieces.reduce((sum, piece) => sum + piece.unit.length, 0);
    if (size > kCopyAtOnce && navigator.clipboard?.write && window.ClipboardItem) {
      event.preventDefault();
      copyWhole(shown);
      return;
    }
    chars = wholeText(shown);
  } else {
    const selection = document.getSelection();
    if (!selection || selection.rangeCount === 0 || selection.isCollapsed) return;
    const range = selection.getRangeAt(0);
    const start = rowPosition(range.startContainer, range.startOffset);
    const end = rowPosition(range.endContainer, range.endOffset);
    if (!start || !end) return;
    chars = textBetween(shown, start[0], start[1], end[0], end[1]);
  }
  event.clipboardData.setData('text/plain', chars);
  event.preventDefault();
});

// Shows text from the first row, the caret at its start.
function showText(text) {
  shown = text;
  caret = null;
  allSelected = false;
  view.scrollLeft = 0;
  view.scrollTop = 0;
  Object.assign(sight, {first: 0, lastTop: 0, stale: true});
  draw();
}

// For tests and the console: the view's whole text, its rows, FILE.txt's bytes, and the
// largest download the page offers the browser (which a test lowers to see a refusal).
window.z80recodeView = {
  text: () => wholeText(shown), rows: () => shown.rows, saved: () => lastDecode?.saved,
  set downloadLimit(bytes) { downloadLimit = bytes; }, get downloadLimit() { return downloadLimit; },
};

// ---- The status line --------------------------------------------------------------------

// The largest FILE.txt the page hands the browser to download; beyond it the page says
// so rather than start a download the browser drops. Measured (see the README): Chromium
// writes 498 MiB whole and cancels 500 MiB at once with 0 bytes; Firefox and WebKitGTK
// wrote 3 GiB whole, the most tried.
let downloadLimit = (() => {
  const agent = navigator.userAgent;
  if (/Firefox\//.test(agent)) return 2 * 2 ** 30;
  if (/Chrome\//.test(agent)) return 448 * 2 ** 20;
  return 2 * 2 ** 30;
})();

const bytesText = (n) => `${n.toLocaleString('en')} byte${n === 1 ? '' : 's'}`;
const sizeText = (n) => n < 1e6 ? bytesText(n) : `${(n / 1e6).toFixed(1)} MB`;
// A failure is shown apart from the ordinary words, so that it is not read past.
function say(words, {busy = false, failed = false} = {}) {
  statusLine.textContent = words;
  statusLine.setAttribute('aria-busy', String(busy));
  statusLine.classList.toggle('failed', failed);
}

// ---- Saving FILE.txt --------------------------------------------------------------------

// The name of the download: FILE.txt, unless a browser would not keep it (a leading dot
// or blank, a control character or a character no file system takes, a name too long):
// then the page picks one it does keep, and says so.
function downloadName(name) {
  let stem = name.replace(/[\u0000-\u001f\u007f/\\:*?"<>|]/g, '_').replace(/^[.\s]/, '_');
  const encoder = new TextEncoder();
  while (encoder.encode(`${stem}.txt`).length > 240) stem = Array.from(stem).slice(0, -1).join('');
  return `${stem}.txt`;
}

// Downloads FILE.txt where the browser can; the status line's words for the decode and
// the save.
function sayDoneAndSave(decode) {
  const name = downloadName(decode.name);
  if (decode.saved.size > downloadLimit) {
    say(`${doneText(decode)} ${name} (${sizeText(decode.saved.size)}) is larger than this browser downloads ` +
        `whole (${sizeText(downloadLimit)}), so it was not saved: use z80recode-cli ${decode.name}.`, {failed: true});
    return;
  }
  const link = document.createElement('a');
  link.href = URL.createObjectURL(decode.saved);
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
  say(`${doneText(decode)} ${name === `${decode.name}.txt` ? `Saved ${name}.` : `Saved as ${name}.`}`);
}

let lastDecode = null;  // the decode shown: its name and FILE.txt's bytes, for Save
saveButton.addEventListener('click', () => {
  if (lastDecode) sayDoneAndSave(lastDecode);
});

// ---- Decoding a file --------------------------------------------------------------------

let fill = null;  // the drop being decoded: {worker, name, size, text, ...}

// The page's state, for whoever drives it: filling, shown or unchanged, and how many
// drops have been handled to their end.
function settle(state) {
  const root = document.documentElement.dataset;
  root.state = state;
  root.handled = String(Number(root.handled || 0) + 1);
}

const doneText = (decode) => `${decode.name}: ${bytesText(decode.size)}, ` +
  `${decode.lines.toLocaleString('en')} line${decode.lines === 1 ? '' : 's'}, done.`;

// Nothing changes but the status line: the view keeps what it showed.
function fail(words) {
  if (fill) fill.worker.terminate();
  if (fill?.shown) showText(fill.previous);
  fill = null;
  say(`${words} The view is unchanged; nothing was saved.`, {failed: true});
  settle('unchanged');
}

let progressPending = false;
function sayProgress(current) {
  if (progressPending) return;
  progressPending = true;
  setTimeout(() => {
    progressPending = false;
    if (fill !== current) return;
    const share = current.size ? Math.floor(current.read / current.size * 100) : 100;
    say(`${current.name}: ${sizeText(current.size)}, reading… ${share} %`, {busy: true});
  }, 100);
}

// What a failed read means, by the error's name, where the browser's own words say less
// (WebKit's NotFoundError reads "The object can not be found here.").
const kReadFailures = {
  NotFoundError: 'the file was changed, moved or removed while it was read',
  NotReadableError: 'the file changed or became unreadable while it was read',
};

// A drop, or a file chosen: the boxes are read now, and this file replaces any other
// still being decoded. Its text is shown as it comes; should the file fail to be read to
// its end, the view goes back to what it showed before.
function decodeFile(file) {
  if (fill) fill.worker.terminate();
  copying = null;
  const current = {
    worker: new Worker(workerUrl),
    name: file.name,
    size: file.size,
    read: 0,
    text: newText(),
    previous: shown,
    shown: false,
    autoSave: autoSaveBox.checked,
  };
  fill = current;
  document.documentElement.dataset.state = 'filling';
  say(`${current.name}: ${sizeText(current.size)}, reading…`, {busy: true});
  const showNow = () => {
    if (current.shown) return;
    current.shown = true;
    showText(current.text);
  };
  current.worker.onmessage = ({data}) => {
    if (fill !== current) return;
    if (data.kind === 'piece') {
      addPiece(current.text, {unit: data.bytes, rows: data.rows, marks: data.marks});
      showNow();
      scheduleDraw();
    } else if (data.kind === 'progress') {
      current.read = data.read;
      sayProgress(current);
    } else if (data.kind === 'read') {  // the worker cannot read the file itself
      document.documentElement.dataset.reads = 'page';
      file.slice(data.at, data.at + data.size).arrayBuffer().then(
        (buffer) => current.worker.postMessage({kind: 'bytes', bytes: new Uint8Array(buffer)}, [buffer]),
        (error) => current.worker.postMessage({kind: 'bytes', name: error.name, error: error.message || String(error)}));
    } else if (data.kind === 'done') {
      showNow();
      scheduleDraw();
      current.worker.terminate();
      fill = null;
      lastDecode = {name: current.name, size: current.size, lines: data.lines, saved: data.saved};
      saveButton.disabled = false;
      if (current.autoSave) sayDoneAndSave(lastDecode);
      else say(doneText(lastDecode));
      settle('shown');
    } else if (data.kind === 'unreadable') {
      const why = kReadFailures[data.name] || data.error.replace(/\.$/, '');
      fail(data.at > 0 ? `${current.name} could not be read to its end: ${why}.` : `${current.name} could not be read: ${why}.`);
    } else {
      fail(`${current.name} could not be decoded: ${data.error}.`);
    }
  };
  // The decoder's thread itself failed (it could not start, or the browser stopped it).
  current.worker.onerror = (event) => {
    event.preventDefault();
    if (fill === current) fail(`${current.name} could not be decoded: ${event.message || 'the browser stopped the decoder'}.`);
  };
  current.worker.postMessage({wasm: decoderBytes, file, lineNumbers: lineNumbersBox.checked});
}

// ---- Drops: files on the view only, with the copy effect --------------------------------

let dragFromPage = false;  // text dragged out of the view itself is never dropped
document.addEventListener('dragstart', () => { dragFromPage = true; });
document.addEventListener('dragend', () => { dragFromPage = false; });

function acceptsDrag(transfer) {
  return !dragFromPage && Array.from(transfer.types).includes('Files') &&
         ['copy', 'copyLink', 'copyMove', 'all', 'uninitialized'].includes(transfer.effectAllowed);
}
const onView = (target) => target === view || view.contains(target);

// Everywhere but the view every drag is refused; the browser would otherwise open a file
// dropped beside it, or drop text into the view. Over the view a file lights it up.
for (const type of ['dragenter', 'dragover']) {
  document.addEventListener(type, (event) => {
    event.preventDefault();
    const accepted = onView(event.target) && acceptsDrag(event.dataTransfer);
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
  if (!onView(event.target) || !acceptsDrag(event.dataTransfer)) return;
  const [first] = event.dataTransfer.files;  // of several files only the first
  if (!first) return;
  const entry = event.dataTransfer.items?.[0]?.webkitGetAsEntry?.();
  if (entry?.isDirectory) {
    if (fill) fill.worker.terminate();
    fill = null;
    say(`${first.name} is a folder, not a file. The view is unchanged.`, {failed: true});
    settle('unchanged');
    return;
  }
  decodeFile(first);
});
// Text never lands in the view by a drop, whatever the browser thinks of the effect.
rowsEl.addEventListener('beforeinput', (event) => {
  if (event.inputType === 'insertFromDrop' || event.inputType === 'deleteByDrag') event.preventDefault();
});

document.getElementById('choose').addEventListener('click', () => chooser.click());
chooser.addEventListener('change', () => {
  const [first] = chooser.files;
  chooser.value = '';  // choosing the same file again decodes it again
  if (first) decodeFile(first);
});

draw();
