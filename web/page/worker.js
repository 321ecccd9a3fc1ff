// Decodes one file in the decoder's WebAssembly module, slice by slice, and hands the
// text to the page as it comes: pieces of the decoded bytes that begin and end at row
// starts, with their rows counted here, off the page's thread. A worker serves one file:
// the page ends it when another is dropped.
'use strict';

const kSlice = 1 << 20;  // bytes of the file read and decoded at a time
const kPiece = 256 * 1024;  // bytes of text in a piece the page is sent

// Some engines cannot read a file in a worker (WebKit, for a page opened from a file):
// then the page reads each slice and sends it here.
let pageReads = false;
let pageReply = null;
async function readSlice(file, at) {
  if (!pageReads) {
    try {
      return new Uint8Array(await file.slice(at, at + kSlice).arrayBuffer());
    } catch {
      pageReads = true;  // a second chance, from the page; its failure is the one reported
    }
  }
  postMessage({kind: 'read', at, size: kSlice});
  const reply = await new Promise((resolve) => { pageReply = resolve; });
  if (reply.error) throw Object.assign(new Error(reply.error), {name: reply.name});
  return reply.bytes;
}

// The text not yet sent: a piece goes to the page once it holds kPiece bytes, cut after
// its last complete row; the rest (less than a row) begins the next piece.
let pending = new Uint8Array(0);
function sendText(bytes, final) {
  if (bytes.length > 0) {
    const joined = new Uint8Array(pending.length + bytes.length);
    joined.set(pending);
    joined.set(bytes, pending.length);
    pending = joined;
  }
  if (pending.length < kPiece && !(final && pending.length > 0)) return;
  const {rows, marks, upTo} = countRows(pending, pending.length, final);
  if (upTo === 0) return;
  const piece = pending.slice(0, upTo);
  pending = pending.slice(upTo);
  postMessage({kind: 'piece', bytes: piece, rows, marks}, [piece.buffer, marks.buffer]);
}

async function decode({wasm, file, lineNumbers}) {
  const {instance} = await WebAssembly.instantiate(wasm, {
    env: {emscripten_notify_memory_growth() {}},
    wasi_snapshot_preview1: {proc_exit(code) { throw new Error(`decoder exited (${code})`); }},
  });
  const d = instance.exports;
  d._initialize();
  d.z80web_begin(lineNumbers ? 1 : 0);
  const saved = [];  // the text as blobs, for FILE.txt
  const takeText = (final) => {
    const size = d.z80web_text_size();
    const bytes = new Uint8Array(d.memory.buffer, d.z80web_text(), size);
    if (size > 0) saved.push(new Blob([bytes]));
    sendText(bytes, final);
    d.z80web_take_text();
  };

  for (let at = 0;; at += kSlice) {
    let bytes;
    try {
      bytes = await readSlice(file, at);
      // A file that shrank while it was read gives less than it said it held.
      if (bytes.length < Math.min(kSlice, file.size - at)) throw new Error('the file changed while it was read');
    } catch (error) {
      postMessage({kind: 'unreadable', at, name: error.name, error: error.message || String(error)});
      return;
    }
    if (bytes.length === 0) break;
    postMessage({kind: 'progress', read: at + bytes.length});
    new Uint8Array(d.memory.buffer, d.z80web_input(bytes.length), bytes.length).set(bytes);
    const more = d.z80web_feed(bytes.length);
    takeText(false);
    if (!more) break;  // the end marker: the rest of the file is never looked at
  }
  d.z80web_finish();
  takeText(true);
  postMessage({
    kind: 'done',
    lines: d.z80web_line_count(),
    // Exactly what z80recode-cli saves: the text and one more line end.
    saved: new Blob([...saved, '\r\n'], {type: 'application/octet-stream'}),
  });
}

onmessage = ({data}) => {
  if (data.kind === 'bytes') {
    pageReply(data);
  } else {
    decode(data).catch((error) => postMessage({kind: 'failed', error: String(error)}));
  }
};
