
// The page's main line: the two boxes, the drop rules of the window, and the fill of the
// view from the worker that decodes. Text from a file only ever becomes text nodes.
'use strict';

const view = document.getElementById('source-view');
const lineNumbersBox = document.getElementById('line-numbers');
const autoSaveBox = document.getElementById('auto-save');
const chooser = document.getElementById('chooser');

// Where contenteditable="plaintext-only" is not known, plain editing still works.
if (view.contentEditable !== 'plaintext-only') view.contentEditable = 'true';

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

// ---- Filling the view, a step at a time -------------------------------------------------

// A step appends blocks of whole lines, of about kStepChars characters each, for at most
// kStepMillis; the page answers between steps. Only the blocks in sight are laid out (a
// few milliseconds each), once per frame, however many were appended.
const kStepChars = 16 * 1024;
const kStepMillis = 8;

let fill = null;  // the drop being decoded and shown: {worker, queue, shown, ...}

// The drop's text replaces the view's whole content, edits included, when its first
// text (or its end, for an empty text) arrives; a file that cannot be read changes nothing.
function showFirst(current) {
  if (current.shown) return;
  current.shown = true;
  view.replaceChildren();
  view.scrollTop = 0;
  view.scrollLeft = 0;
}

// The next block: whole lines, about kStepChars characters of them. As in the Linux
// window, a line longer than kRowChars is shown in rows of kRowChars, one under the other
// (laid out whole, a long line would hold the page up for seconds).
const kRowChars = 1024;
function nextBlock(current) {
  const queue = current.queue;
  let text = queue[0];
  let cut = text.length;
  if (cut > kStepChars * 1.5) cut = text.lastIndexOf('\n', kStepChars) + 1 || kStepChars;
  for (let start = 0; start < cut;) {
    const end = text.indexOf('\n', start);
    const lineEnd = end < 0 ? text.length : end;
    if (lineEnd - start > kRowChars) {
      cut = start > 0 ? start : kRowChars;
      break;
    }
    start = lineEnd + 1;
  }
  if (cut === text.length) queue.shift();
  else queue[0] = text.slice(cut);
  return text.slice(0, cut);
}

// Whether the queue can give a block now: the end of a long line that is shorter than a
// row waits for the rest of its row, unless the file has ended.
function blockReady(current) {
  const queue = current.queue;
  while (queue.length > 1 && queue[0].length < kRowChars && !queue[0].includes('\n'))
    queue.splice(0, 2, queue[0] + queue[1]);
  if (queue.length === 0) return false;
  return current.done || queue.length > 1 || queue[0].length >= kRowChars || queue[0].includes('\n');
}

// The height of one line of the view, for the blocks not yet laid out.
const lineHeight = (() => {
  const probe = document.createElement('div');
  probe.textContent = 'X\nX';
  probe.style.contentVisibility = 'visible';
  view.append(probe);
  const height = probe.getBoundingClientRect().height / 2;
  probe.remove();
  return height;
})();

// The lines a block shows: its line ends, and the piece of a line after the last one.
function countLines(text) {
  let lines = text.endsWith('\n') ? 0 : 1;
  for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) ++lines;
  return lines;
}

// Blocks go into groups of kGroupBlocks, themselves laid out only when in sight: every
// frame walks the view's children, and a 20 MiB line makes ten thousand blocks.
const kGroupBlocks = 64;
function appendBlock(current, block, lines) {
  if (!current.group || current.group.childElementCount >= kGroupBlocks) {
    current.group = document.createElement('div');
    current.groupLines = 0;
    view.append(current.group);
  }
  current.group.append(block);
  current.groupLines += lines;
  current.group.style.setProperty('--height', `${current.groupLines * lineHeight}px`);
}

function pump(current) {
  current.pumping = false;
  if (fill !== current) return;
  const start = performance.now();
  while (blockReady(current) && performance.now() - start < kStepMillis) {
    const text = nextBlock(current);
    const lines = countLines(text);
    const block = document.createElement('div');
    block.textContent = text;
    block.style.setProperty('--height', `${lines * lineHeight}px`);
    appendBlock(current, block, lines);
  }
  if (blockReady(current)) schedulePump(current);
  else if (current.done) finishFill(current);  // else the next text schedules it
}

function schedulePump(current) {
  if (current.pumping) return;
  current.pumping = true;
  setTimeout(() => pump(current), 0);
}

// The page's state, for whoever drives it: filling, shown or unchanged, and how many
// drops have been handled to their end.
function settle(state) {
  const root = document.documentElement.dataset;
  root.state = state;
  root.handled = String(Number(root.handled || 0) + 1);
}

function finishFill(current) {
  current.worker.terminate();
  fill = null;
  settle('shown');
}

function saveText(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = `${name}.txt`;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
}

// A drop, or a file chosen: the boxes are read now, and this file replaces any other
// still being decoded or shown.
function decodeFile(file) {
  if (fill) fill.worker.terminate();
  const current = {
    worker: new Worker(workerUrl),
    name: file.name,
    queue: [],
    group: null,  // the group of blocks being filled, and its lines
    groupLines: 0,
    shown: false,
    pumping: false,
    done: false,
  };
  fill = current;
  document.documentElement.dataset.state = 'filling';
  current.worker.onmessage = ({data}) => {
    if (fill !== current) return;
    if (data.kind === 'text') {
      showFirst(current);
      current.queue.push(data.text);
      schedulePump(current);
    } else if (data.kind === 'done') {
      showFirst(current);
      current.done = true;
      if (data.saved) saveText(data.saved, current.name);
      if (current.queue.length > 0) schedulePump(current);
      else if (!current.pumping) finishFill(current);
    } else {  // unreadable, or the decoder failed: nothing more changes
      current.worker.terminate();
      fill = null;
      settle('unchanged');
    }
  };
  current.worker.postMessage({
    wasm: decoderBytes,
    file,
    lineNumbers: lineNumbersBox.checked,
    keepBytes: autoSaveBox.checked,
  });
}

// ---- Drops: files on the view only, with the copy effect --------------------------------

let dragFromPage = false;  // text dragged out of the view itself is never dropped
document.addEventListener('dragstart', () => { dragFromPage = true; });
document.addEventListener('dragend', () => { dragFromPage = false; });

function acceptsDrag(transfer) {
  return !dragFromPage && Array.from(transfer.types).includes('Files') &&
         ['copy', 'copyLink', 'copyMove', 'all', 'uninitialized'].includes(transfer.effectAllowed);
}

// Everywhere but the view every drag is refused; the browser would otherwise open a file
// dropped beside it, or drop text into the view.
for (const type of ['dragenter', 'dragover']) {
  document.addEventListener(type, (event) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = event.target === view || view.contains(event.target)
        ? (acceptsDrag(event.dataTransfer) ? 'copy' : 'none')
        : 'none';
  });
}
document.addEventListener('drop', (event) => {
  event.preventDefault();
  const onView = event.target === view || view.contains(event.target);
  if (!onView || !acceptsDrag(event.dataTransfer)) return;
  const [first] = event.dataTransfer.files;  // of several files only the first
  if (first) decodeFile(first);
});
// Text never lands in the view by a drop, whatever the browser thinks of the effect.
view.addEventListener('beforeinput', (event) => {
  if (event.inputType === 'insertFromDrop' || event.inputType === 'deleteByDrag') event.preventDefault();
});

// Copying gives the text's own characters: the blocks' text joined as it stands, so that a
// line shown in rows comes back whole (the browser would put a line break between blocks).
view.addEventListener('copy', (event) => {
  const selection = document.getSelection();
  if (!selection || selection.rangeCount === 0 || selection.isCollapsed) return;
  const range = selection.getRangeAt(0);
  const parts = [];
  const walker = document.createTreeWalker(view, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!range.intersectsNode(node)) continue;
    let text = node.data;
    if (node === range.endContainer) text = text.slice(0, range.endOffset);
    if (node === range.startContainer) text = text.slice(range.startOffset);
    parts.push(text);
  }
  event.clipboardData.setData('text/plain', parts.join(''));
  event.preventDefault();
});

document.getElementById('choose').addEventListener('click', () => chooser.click());
chooser.addEventListener('change', () => {
  const [first] = chooser.files;
  chooser.value = '';  // choosing the same file again decodes it again
  if (first) decodeFile(first);
});
