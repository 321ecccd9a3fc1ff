// The decoder's speed in WebAssembly in headless Chromium, beside the native decode_bench
// on the same 64 MiB source (the same generator), measured in the same run:
//   the kernel alone from memory (decode_bench's "memory"), the page's streaming path in
//   1 MiB slices, and the page itself from the drop to the whole text in its view;
//   then the page in each engine (engines_figures.mjs): fill, gaps, sideways scroll and
//   the largest copy its clipboard takes (Z80_ENGINES picks engines, "none" for none).
//   node bench/web/web_bench.mjs [WEB_BUILD [NATIVE_BUILD]]   (build/web, build/linux)
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {pathToFileURL} from 'node:url';
import {centreOf, dragAndDrop, launchChromium, openPage} from '../../tests/web/chromium.mjs';
import {engineFigures} from './engines_figures.mjs';

const webBuild = resolve(process.argv[2] || 'build/web');
const nativeBuild = resolve(process.argv[3] || 'build/linux');
const kSize = 64 << 20;  // decode_bench's source size
const variants = ['scalar', 'simd128'];
const moduleBytes = Object.fromEntries(variants.map(
  (v) => [v, readFileSync(join(webBuild, 'bench/web', `z80bench_${v}.wasm`)).toString('base64')]));

// decode_bench's "from memory" table: a row per path, "N (share)" for dense, dense -n,
// sparse, sparse -n.
function nativeFigures() {
  const out = execFileSync(join(nativeBuild, 'bench/decode_bench'),
    {encoding: 'utf8', maxBuffer: 1 << 24, stdio: ['ignore', 'pipe', 'ignore']});
  const rows = {};
  const cell = String.raw`\s+(\d+) \([\d.]+\)`;
  const row = new RegExp(`^(\\S+)${cell}${cell}${cell}${cell}$`);
  for (const line of out.slice(out.indexOf('from memory, MB/s')).split('\n')) {
    if (line.startsWith('best path')) break;
    const m = line.match(row);
    if (m) rows[m[1]] = {dense: +m[2], denseNumbers: +m[3], sparse: +m[4], sparseNumbers: +m[5]};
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
    const r = results[variant] = {kernel: name};
    for (const [density, sparse] of [['dense', 0], ['sparse', 1]]) {
      d.z80bench_generate(size, sparse);
      r[density] = best(() => d.z80bench_decode_memory(0));
      r[`${density}Numbers`] = best(() => d.z80bench_decode_memory(1));
      r[`${density}Stream`] = best(() => d.z80bench_decode_stream(0));
      r[`${density}StreamNumbers`] = best(() => d.z80bench_decode_stream(1));
    }
  }
  return results;
}

// The same dense source as a file, as decode_bench's file, made by the same generator.
async function writeSource(path) {
  const {instance} = await WebAssembly.instantiate(readFileSync(join(webBuild, 'bench/web/z80bench_scalar.wasm')), {
    env: {emscripten_notify_memory_growth() {}}, wasi_snapshot_preview1: {proc_exit() {}}});
  instance.exports._initialize();
  const at = instance.exports.z80bench_generate(kSize, 0);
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
  console.log(`from memory, MB/s of source (${(kSize / 1e6).toFixed(1)} MB)    dense dense -n   sparse sparse -n`);
  for (const [name, r] of Object.entries(native))
    console.log(`native ${name.padEnd(25)}${f(r.dense)}${f(r.denseNumbers)}${f(r.sparse)}${f(r.sparseNumbers)}`);
  for (const v of variants) {
    const r = wasm[v];
    console.log(`Chromium wasm ${r.kernel.padEnd(18)}${f(r.dense.mbs)}${f(r.denseNumbers.mbs)}` +
                `${f(r.sparse.mbs)}${f(r.sparseNumbers.mbs)}`);
    console.log(`  streamed in 1 MiB slices${' '.repeat(7)}${f(r.denseStream.mbs)}${f(r.denseStreamNumbers.mbs)}` +
                `${f(r.sparseStream.mbs)}${f(r.sparseStreamNumbers.mbs)}`);
  }
  for (const density of ['dense', 'sparse'])
    if (wasm.scalar[density].value !== wasm.simd128[density].value) throw new Error('the modules count different lines');
  const bestNative = (key) => Math.max(...Object.values(native).map((r) => r[key]));
  const ratio = (key, a, b) => (a[key].mbs / b).toFixed(2);
  console.log(`SIMD128 / wasm scalar: dense ${ratio('dense', wasm.simd128, wasm.scalar.dense.mbs)}, ` +
              `sparse ${ratio('sparse', wasm.simd128, wasm.scalar.sparse.mbs)}; ` +
              `wasm SIMD128 / best native: dense ${ratio('dense', wasm.simd128, bestNative('dense'))}, ` +
              `sparse ${ratio('sparse', wasm.simd128, bestNative('sparse'))}; ` +
              `wasm scalar / native scalar: dense ${ratio('dense', wasm.scalar, native.scalar.dense)}`);
  for (const v of variants)
    console.log(`the page (${v}), from the drop of the dense file to its whole text in view: ` +
                `${fills[v].seconds.toFixed(2)} s, ${fills[v].mbs.toFixed(0)} MB/s of source`);
  const engines = (process.env.Z80_ENGINES || 'chromium,firefox,webkit').split(',').filter((e) => e !== 'none');
  for (const row of await engineFigures(join(webBuild, 'web/z80recode.html'), source, engines)) console.log(row);
} finally {
  await close();
  rmSync(work, {recursive: true, force: true});
}
