// Decodes one file in the decoder's WebAssembly module, slice by slice, and hands the
// text to the page as it comes, in pieces of characters (pieces.js), made here, off the
// page's thread. A worker serves one file: the page ends it when another is dropped.
import {makePieces} from './pieces.js';

const kSlice = 1 << 20;  // bytes of the file read and decoded at a time
const kPiece = 256 * 1024;  // bytes of text in a piece the page is sent

// Some engines cannot read a file in a worker (WebKit, for a page opened from a file):
// then the page reads each slice and sends it here.
let pageReads = false;
let pageReply = null;
async function readSlice(file, at, size) {
  if (!pageReads) {
    try {
      return new Uint8Array(await file.slice(at, at + size).arrayBuffer());
    } catch {
      pageReads = true;  // a second chance, from the page; its failure is the one reported
    }
  }
  postMessage({kind: 'read', at, size});
  const reply = await new Promise((resolve) => { pageReply = resolve; });
  if (reply.error) throw Object.assign(new Error(reply.error), {name: reply.name});
  return reply.bytes;
}

// A file that shrank while it was read gives less than it said it held; one that shrank
// in WebKit may give its old size all the same, the bytes no longer there read as zeros
// (a page cannot tell those from the file's own), but a read begun after the change
// fails. So the decode ends with one more read of the file's first and last byte.
async function readsWhole(file, at, size) {
  const bytes = await readSlice(file, at, size);
  if (bytes.length < Math.min(size, file.size - at)) throw new Error('the file changed while it was read');
  return bytes;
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
  const pieces = makePieces(kPiece);
  const takeText = (final) => {
    const size = d.z80web_text_size();
    const bytes = new Uint8Array(d.memory.buffer, d.z80web_text(), size);
    if (size > 0) saved.push(new Blob([bytes]));
    const text = pieces.add(bytes, final);
    if (text !== null) postMessage({kind: 'piece', text});
    d.z80web_take_text();
  };

  let at = 0;
  try {
    for (;; at += kSlice) {
      const bytes = await readsWhole(file, at, kSlice);
      if (bytes.length === 0) break;
      postMessage({kind: 'progress', read: at + bytes.length});
      new Uint8Array(d.memory.buffer, d.z80web_input(bytes.length), bytes.length).set(bytes);
      const more = d.z80web_feed(bytes.length);
      takeText(false);
      if (!more) break;  // the end marker: the rest of the file is never looked at
    }
    if (file.size > 0) {
      at = file.size - 1;
      await readsWhole(file, 0, 1);
      await readsWhole(file, at, 1);
    }
  } catch (error) {
    postMessage({kind: 'unreadable', at, name: error.name, error: error.message || String(error)});
    return;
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
