// The decode of one file on a worker of its own, with the decoder's WebAssembly module
// that this browser runs.

// The module the browser can run: SIMD128 where it validates (a module of one SIMD
// instruction), else the plain one. "#scalar" in the address asks for the plain one.
const kSimdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3,
  2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11]);
export function chooseKernel(hash, validate = (bytes) => WebAssembly.validate(bytes)) {
  return hash !== '#scalar' && validate(kSimdProbe) ? 'simd128' : 'scalar';
}

// The page's embedded parts: the module's bytes (base64 in a script element) and the
// worker's script as a blob URL.
export function loadDecoder(kernel) {
  const base64 = document.getElementById(`decoder-${kernel}`).textContent.trim();
  const wasm = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  const workerUrl = URL.createObjectURL(
    new Blob([document.getElementById('worker-source').textContent], {type: 'text/javascript'}));
  return {wasm, workerUrl};
}

// Decodes file; on.piece(text), on.progress(read), on.done({lines, saved}),
// on.unreadable({at, errorName, error}), on.failed(words). Nothing is called once
// stop() has been.
export function startDecode({wasm, workerUrl}, file, lineNumbers, on) {
  const worker = new Worker(workerUrl);
  let stopped = false;
  const stop = () => {
    stopped = true;
    worker.terminate();
  };
  worker.onmessage = ({data}) => {
    if (stopped) return;
    if (data.kind === 'piece') {
      on.piece(data.text);
    } else if (data.kind === 'progress') {
      on.progress(data.read);
    } else if (data.kind === 'read') {  // the worker cannot read the file itself
      document.documentElement.dataset.reads = 'page';
      file.slice(data.at, data.at + data.size).arrayBuffer().then(
        (buffer) => worker.postMessage({kind: 'bytes', bytes: new Uint8Array(buffer)}, [buffer]),
        (error) => worker.postMessage({kind: 'bytes', name: error.name, error: error.message || String(error)}));
    } else if (data.kind === 'done') {
      stop();
      on.done({lines: data.lines, saved: data.saved});
    } else if (data.kind === 'unreadable') {
      stop();
      on.unreadable({at: data.at, errorName: data.name, error: data.error});
    } else {
      stop();
      on.failed(data.error);
    }
  };
  // The decoder's thread itself failed (it could not start, or the browser stopped it).
  worker.onerror = (event) => {
    event.preventDefault();
    if (stopped) return;
    stop();
    on.failed(event.message || 'the browser stopped the decoder');
  };
  worker.postMessage({wasm, file, lineNumbers});
  return {stop};
}
