// The page in each engine (tests/web/engines.mjs): how long a large file takes to fill the
// view and how long the page's event loop was held meanwhile, how smoothly a long line
// scrolls sideways, and how much text each engine's clipboard takes in one copy. Figures,
// not pass or fail: web_bench.mjs prints them beside its own.
import {writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';
import {eventLoopGaps, freshDir, launch, missing, removeDir, watchEventLoop} from '../../tests/web/engines.mjs';
import {oneLineSource} from '../../tests/web/fixtures.mjs';

const watch = watchEventLoop;
const seen = eventLoopGaps;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function untilShown(t, before, timeout = 600_000) {
  for (const start = Date.now(); ; await sleep(20)) {
    const {handled, state} = await t.evaluate(() => ({handled: Number(document.documentElement.dataset.handled || 0),
      state: document.documentElement.dataset.state}));
    if (handled > before) return state;
    if (Date.now() - start > timeout) throw new Error('the page never finished the drop');
  }
}

async function fill(t, path) {
  const before = await t.evaluate(() => Number(document.documentElement.dataset.handled || 0));
  await t.evaluate(watch);
  const start = performance.now();
  await t.dropFiles([path]);
  const state = await untilShown(t, before);
  const seconds = (performance.now() - start) / 1000;
  return {seconds, state, gaps: await t.evaluate(seen)};
}

// The view taken sideways along its one long line, a step a frame for about a second.
const scrollSideways = () => new Promise((resolve) => {
  const {scrollDOM} = window.z80recodeView.view;
  const step = (scrollDOM.scrollWidth - scrollDOM.clientWidth) / 60;
  let frames = 0;
  const next = () => {
    scrollDOM.scrollLeft += step;
    if (++frames < 60) requestAnimationFrame(next);
    else resolve(scrollDOM.scrollLeft);
  };
  requestAnimationFrame(next);
});

// A text of chars characters in the view, all of it selected and copied with Ctrl+C,
// the copy limit lifted; then read back. null where the engine failed.
async function copyOf(t, chars) {
  await t.evaluate((chars) => {
    const {view} = window.z80recodeView;
    window.z80recodeView.copyLimit = Infinity;
    const line = `${'LD A,(HL)\tCOPY '.repeat(5).slice(0, 63)}\n`;  // 64 characters
    view.dispatch({changes: {from: 0, to: view.state.doc.length, insert: line.repeat(Math.ceil(chars / 64)).slice(0, chars)}});
    view.focus();
    view.dispatch({selection: {anchor: 0, head: view.state.doc.length}});
  }, chars);
  await t.evaluate(watch);
  const start = performance.now();
  await t.key('Control', 'c');
  await t.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const seconds = (performance.now() - start) / 1000;
  const gaps = await t.evaluate(seen);
  await t.click('h1');  // a reading of the clipboard needs a fresh click in Firefox
  const length = await t.evaluate(async () => (await navigator.clipboard.readText()).length);
  return {seconds, worst: gaps.worst, whole: length === chars, length};
}

export async function engineFigures(pagePath, source, engines) {
  const work = freshDir('z80recode-engines-bench-');
  const line = join(work, 'LINE.S');
  writeFileSync(line, oneLineSource(20 << 20));
  const rows = [];
  try {
    for (const name of engines) {
      if (missing(name)) {
        rows.push(`${name}: not installed (${missing(name)})`);
        continue;
      }
      const downloads = freshDir(`z80recode-engines-bench-${name}-`);
      const engine = await launch(name, downloads);
      try {
        const t = await engine.open(pathToFileURL(pagePath).href);
        const big = await fill(t, source);
        rows.push(`${name}: the 64 MiB source shown whole in ${big.seconds.toFixed(2)} s (${big.state}); worst ` +
                  `event-loop gap ${big.gaps.worst.toFixed(0)} ms, ${big.gaps.over} over 60 ms`);
        await fill(t, line);
        await t.evaluate(watch);
        await t.evaluate(scrollSideways);
        const sideways = await t.evaluate(seen);
        rows.push(`${name}: a 20 MiB line scrolled sideways a step a frame: worst gap ${sideways.worst.toFixed(0)} ms`);
        for (const mib of [16, 64, 256, 512]) {
          let copy;
          try {
            copy = await copyOf(t, mib * 2 ** 20);
          } catch (error) {
            rows.push(`${name}: copy of ${mib} Mi characters failed: ${String(error).split('\n')[0]}`);
            break;
          }
          rows.push(`${name}: copy of ${mib} Mi characters: ${copy.whole ? 'whole' : `NOT whole (${copy.length})`} on the ` +
                    `clipboard, ${copy.seconds.toFixed(2)} s, worst gap ${copy.worst.toFixed(0)} ms`);
          if (!copy.whole || copy.seconds > 20) break;
        }
      } finally {
        await engine.close();
        removeDir(downloads);
      }
    }
  } finally {
    removeDir(work);
  }
  return rows;
}
