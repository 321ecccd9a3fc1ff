
// Decodes one file in the decoder's WebAssembly module, slice by slice, and sends the
// text to the page as it comes, in whole lines. A worker serves one file: the page ends
// it when another is dropped.
'use strict';

const kSlice = 1 << 20;  // bytes of the file read and decoded at a time
const kLongLine = 64 * 1024;  // characters of a line still to be ended sent on anyway

// Byte b of the decoded text is the character U+00b (Latin-1); the display's lines end
// in a line feed alone, as in any text field.
const latin1 = new TextDecoder('utf-16le');
function displayText(bytes) {
  const wide = new Uint16Array(bytes.length);
  wide.set(bytes);
  return latin1.decode(wide).replaceAll('\r\n', '\n');
}

async function decode({wasm, file, lineNumbers, keepBytes}) {
  const {instance} = await WebAssembly.instantiate(wasm, {
    env: {emscripten_notify_memory_growth() {}},
    wasi_snapshot_preview1: {proc_exit(code) { throw new Error(`decoder exited (${code})`); }},
  });
  const d = instance.exports;
  d._initialize();
  d.z80web_begin(lineNumbers ? 1 : 0);
  const kept = [];  // the text as bytes, for the saved file
  let partial = '';  // the start of a line whose end is still to come
  const takeText = () => {
    const size = d.z80web_text_size();
    if (size === 0) return;
    const bytes = new Uint8Array(d.memory.buffer, d.z80web_text(), size);
    if (keepBytes) kept.push(bytes.slice());
    const text = partial + displayText(bytes);
    d.z80web_take_text();
    // Whole lines, so that the page's blocks end at line ends; but the start of a very
    // long line goes on at once.
    let cut = text.lastIndexOf('\n') + 1;
    if (text.length - cut >= kLongLine) cut = text.length;
    partial = text.slice(cut);
    if (cut > 0) postMessage({kind: 'text', text: text.slice(0, cut)});
  };

  for (let at = 0;; at += kSlice) {
    let bytes;
    try {
      bytes = new Uint8Array(await file.slice(at, at + kSlice).arrayBuffer());
    } catch {
      // A folder, a file gone or changed: the page keeps what it shows and saves nothing.
      postMessage({kind: 'unreadable', at});
      return;
    }
    if (bytes.length === 0) break;
    new Uint8Array(d.memory.buffer, d.z80web_input(bytes.length), bytes.length).set(bytes);
    const more = d.z80web_feed(bytes.length);
    takeText();
    if (!more) break;  // the end marker: the rest of the file is never looked at
  }
  d.z80web_finish();
  takeText();
  if (partial) postMessage({kind: 'text', text: partial});
  postMessage({
    kind: 'done',
    lines: d.z80web_line_count(),
    endsInsideLine: d.z80web_ends_inside_line() === 1,
    // Exactly what z80recode-cli saves: the text and one more line end.
    saved: keepBytes ? new Blob([...kept, '\r\n'], {type: 'application/octet-stream'}) : null,
  });
}

onmessage = (event) => {
  decode(event.data).catch((error) => postMessage({kind: 'failed', error: String(error)}));
};
