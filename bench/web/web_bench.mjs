// The decoder's speed in WebAssembly in headless Chromium, beside the native decode_bench
// on the same 64 MiB source (the same generator), measured in the same run:
//   the kernel alone from memory (decode_bench's "memory"), the page's streaming path in
//   1 MiB slices, and the page itself from the drop to the whole text in its view.
//   node bench/web/web_bench.mjs [WEB_BUILD [NATIVE_BUILD]]   (build/web, build/linux)
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {pathToFileURL} from 'node:url';
import {centreOf, dragAndDrop, launchChromium, openPage} from '../../tests/web/chromium.mjs';

const webBuild = resolve(process.argv[2] || 'build/web');
const nativeBuild = resolve(process.argv[3] || 'build/linux');
const kSize = 64 << 20;  // decode_bench's source size
const variants = ['scalar', 'simd128'];
const moduleBytes = Object.fromEntries(variants.map(
  (v) => [v, readFileSync(join(webBuild, 'bench/web', `z80bench_${v}.wasm`)).toString('base64')]));

// decode_bench's table: "name memory memory-n file file-n ..."
function nativeFigures() {
  const out = execFileSync(join(nativeBuild, 'bench/decode_bench'),
    {encoding: 'utf8', maxBuffer: 1 << 24, stdio: ['ignore', 'pipe', 'ignore']});
  const rows = {};
  for (const line of out.slice(out.indexOf('MB/s of source')).split('\n')) {
    const m = line.match(/^(\S+)\s+(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s+[\d.]+, [\d.]+$/);
    if (m) rows[m[1]] = {memory: +m[2], memoryNumbers: +m[3], file: +m[4], fileNumbers: +m[5]};
  }
  if (!rows.scalar) throw new Error('no figures from decode_bench');
  return rows;
}

// Runs in the page: each module decodes the generated source, best of five runs.
async function measureInPage(moduleBytes, size) {
  const results = {};
  for (const [variant, base64] of Object.entries(moduleBytes)) {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const {instance} = await WebAssembly.instantiate(bytes, {
      env: {emscripten_notify_memory_growth() {}},
      wasi_snapshot_preview1: {proc_exit() { throw new Error('exit'); }},
    });
    const d = instance.exports;
    d._initialize();
    d.z80bench_generate(size);
    const best = (run) => {
      let seconds = Infinity, value;
      for (let i = 0; i < 5; ++i) {
        const start = performance.now();
        value = run();
        seconds = Math.min(seconds, (performance.now() - start) / 1000);
      }
      return {mbs: size / 1e6 / seconds, value};
    };
    const name = new TextDecoder().decode(new Uint8Array(d.memory.buffer, d.z80bench_kernel(), 16)).split('\0')[0];
    results[variant] = {
      kernel: name,
      memory: best(() => d.z80bench_decode_memory(0)),
      memoryNumbers: best(() => d.z80bench_decode_memory(1)),
      stream: best(() => d.z80bench_decode_stream(0)),
      streamNumbers: best(() => d.z80bench_decode_stream(1)),
    };
  }
  return results;
}

// The same source as a file, made by the same generator in node.
async function writeSource(path) {
  const {instance} = await WebAssembly.instantiate(readFileSync(join(webBuild, 'bench/web/z80bench_scalar.wasm')), {
    env: {emscripten_notify_memory_growth() {}}, wasi_snapshot_preview1: {proc_exit() {}}});
  instance.exports._initialize();
  const at = instance.exports.z80bench_generate(kSize);
  writeFileSync(path, new Uint8Array(instance.exports.memory.buffer, at, kSize));
}

async function pageFill(browser, file, hash) {
  const t = await openPage(browser, pathToFileURL(join(webBuild, 'web/z80recode.html')).href + hash, tmpdir());
  const start = performance.now();
  await dragAndDrop(t.cdp, await centreOf(t.page, '#source-view'), {files: [file]});
  await t.page.waitForFunction(() => document.documentElement.dataset.state === 'shown',
    {timeout: 300_000, polling: 20});
  const seconds = (performance.now() - start) / 1000;
  await t.page.close();
  return {mbs: kSize / 1e6 / seconds, seconds};
}

const native = nativeFigures();
const work = mkdtempSync(join(tmpdir(), 'z80recode-web-bench-'));
const {browser, close} = await launchChromium();
try {
  const page = await browser.newPage();
  const wasm = await page.evaluate(measureInPage, moduleBytes, kSize);
  const source = join(work, 'BIG.S');
  await writeSource(source);
  const fills = {simd128: await pageFill(browser, source, ''), scalar: await pageFill(browser, source, '#scalar')};

  const f = (x) => x.toFixed(0).padStart(9);
  console.log(`MB/s of source (${(kSize / 1e6).toFixed(1)} MB)   memory  memory -n   stream  stream -n`);
  for (const [name, r] of Object.entries(native))
    console.log(`native ${name.padEnd(20)} ${f(r.memory)}  ${f(r.memoryNumbers)}    (file ${r.file}, -n ${r.fileNumbers})`);
  for (const v of variants) {
    const r = wasm[v];
    console.log(`Chromium wasm ${r.kernel.padEnd(13)} ${f(r.memory.mbs)}  ${f(r.memoryNumbers.mbs)}` +
                `${f(r.stream.mbs)}  ${f(r.streamNumbers.mbs)}`);
  }
  if (wasm.scalar.memory.value !== wasm.simd128.memory.value) throw new Error('the modules count different lines');
  const bestNative = Math.max(...Object.values(native).map((r) => r.memory));
  console.log(`SIMD128 / wasm scalar: ${(wasm.simd128.memory.mbs / wasm.scalar.memory.mbs).toFixed(2)} ` +
              `(-n ${(wasm.simd128.memoryNumbers.mbs / wasm.scalar.memoryNumbers.mbs).toFixed(2)}); ` +
              `wasm SIMD128 / best native: ${(wasm.simd128.memory.mbs / bestNative).toFixed(2)}; ` +
              `wasm scalar / native scalar: ${(wasm.scalar.memory.mbs / native.scalar.memory).toFixed(2)}`);
  for (const v of variants)
    console.log(`the page (${v}), from the drop to the whole text in view: ${fills[v].seconds.toFixed(2)} s, ` +
                `${fills[v].mbs.toFixed(0)} MB/s of source`);
} finally {
  await close();
  rmSync(work, {recursive: true, force: true});
}
