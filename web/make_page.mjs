// Puts the page together: the template with its style, script, the worker's script and
// both decoder modules (base64) inlined, under a Content-Security-Policy that allows no
// request at all and runs only these inline scripts and style (by their SHA-256). ROWS
// holds what the page's script and the worker's share; it goes before each.
//   node make_page.mjs TEMPLATE STYLE ROWS SCRIPT WORKER SCALAR.wasm SIMD128.wasm ICON.svg VERSION OUT
import {createHash} from 'node:crypto';
import {readFileSync, writeFileSync} from 'node:fs';

const [template, style, rows, script, worker, scalar, simd128, icon, version, out] = process.argv.slice(2);
if (!out) {
  console.error('usage: make_page.mjs TEMPLATE STYLE ROWS SCRIPT WORKER SCALAR SIMD128 ICON VERSION OUT');
  process.exit(2);
}
const text = (path) => readFileSync(path, 'utf8');
const base64 = (path) => readFileSync(path).toString('base64').replace(/.{1,100}/g, '\n$&') + '\n';
const sha256 = (source) => `'sha256-${createHash('sha256').update(source, 'utf8').digest('base64')}'`;

const styleText = text(style);
const scriptText = `${text(rows)}\n${text(script)}`;
const workerText = `${text(rows)}\n${text(worker)}`;
if (/<\/script/i.test(workerText + scriptText) || /<\/style/i.test(styleText))
  throw new Error('an inlined file holds a closing tag');

const csp = [
  "default-src 'none'",
  `script-src ${sha256(scriptText)} 'wasm-unsafe-eval'`,
  `style-src ${sha256(styleText)}`,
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
  WASM_SCALAR: base64(scalar),
  WASM_SIMD128: base64(simd128),
};
const page = text(template).replace(/@([A-Z0-9_]+)@/g, (whole, name) => {
  if (!(name in parts)) throw new Error(`unknown placeholder ${whole}`);
  return parts[name];
});
writeFileSync(out, page);
