// Puts the page together: the template with its style, its script and the worker's (each
// bundled by esbuild from page/, CodeMirror included, with the packages' licence notices)
// and both decoder modules (base64) inlined, under a Content-Security-Policy that allows
// no request at all and runs only these inline scripts and style (by their SHA-256), with
// CodeMirror's own style element let in by its nonce (page/style_nonce.js says why).
//   node make_page.mjs TEMPLATE STYLE MAIN.js WORKER.js SCALAR.wasm SIMD128.wasm ICON.svg VERSION OUT
// The same inputs give the same bytes: esbuild's output depends on its inputs alone.
import {createHash} from 'node:crypto';
import {readFileSync, writeFileSync} from 'node:fs';
import {dirname, join, relative} from 'node:path';
import {fileURLToPath} from 'node:url';
import {buildSync} from 'esbuild';
import {kStyleNonce} from './page/style_nonce.js';

const [template, style, main, worker, scalar, simd128, icon, version, out] = process.argv.slice(2);
if (!out) {
  console.error('usage: make_page.mjs TEMPLATE STYLE MAIN WORKER SCALAR SIMD128 ICON VERSION OUT');
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
const text = (path) => readFileSync(path, 'utf8');
const base64 = (path) => readFileSync(path).toString('base64').replace(/.{1,100}/g, '\n$&') + '\n';
const sha256 = (source) => `'sha256-${createHash('sha256').update(source, 'utf8').digest('base64')}'`;

// One script of an entry and all it imports; the npm packages it took.
const packages = new Set();
function bundle(entry) {
  const {outputFiles, metafile} = buildSync({
    entryPoints: [entry], bundle: true, write: false, format: 'iife', target: 'es2020', minify: true,
    legalComments: 'none', metafile: true, absWorkingDir: here, logLevel: 'warning',
  });
  for (const input of Object.keys(metafile.inputs)) {
    const m = input.match(/node_modules\/((?:@[^/]+\/)?[^/]+)\//);
    if (m) packages.add(m[1]);
  }
  return outputFiles[0].text;
}
const scriptText = bundle(main);
const workerText = bundle(worker);
const styleText = text(style);

// MIT and the like: the notice goes with every copy.
const notices = [...packages].sort().map((name) => {
  const dir = join(here, 'node_modules', name);
  const {version: v, license} = JSON.parse(text(join(dir, 'package.json')));
  const file = ['LICENSE', 'LICENSE.md', 'LICENSE.txt'].map((f) => join(dir, f)).find((f) => {
    try { return readFileSync(f) && true; } catch { return false; }
  });
  if (!file) throw new Error(`${name} has no licence file`);
  return `${name} ${v} (${license}), ${relative(dir, file)}:\n\n${text(file).trim()}\n`;
}).join('\n----\n\n');

// An inlined text must not end its element early, nor put the parser into a script's
// escaped state.
for (const inlined of [scriptText, workerText, styleText, notices])
  if (/<\/(script|style)|<!--/i.test(inlined)) throw new Error('an inlined file holds a closing tag or <!--');

const csp = [
  "default-src 'none'",
  `script-src ${sha256(scriptText)} 'wasm-unsafe-eval'`,
  `style-src ${sha256(styleText)} 'nonce-${kStyleNonce}'`,
  'worker-src blob:',
  'img-src data:',
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');

const parts = {
  CSP: csp,
  VERSION: version,
  ICON: `data:image/svg+xml;base64,${readFileSync(icon).toString('base64')}`,
  STYLE: styleText,
  SCRIPT: scriptText,
  WORKER: workerText,
  NOTICES: `\nThe page's script holds these packages:\n\n${notices}`,
  WASM_SCALAR: base64(scalar),
  WASM_SIMD128: base64(simd128),
};
const page = text(template).replace(/@([A-Z0-9_]+)@/g, (whole, name) => {
  if (!(name in parts)) throw new Error(`unknown placeholder ${whole}`);
  return parts[name];
});
writeFileSync(out, page);
