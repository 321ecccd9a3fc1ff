// The page in Chromium, Firefox and WebKitGTK, opened from a file and from a web server:
// one table of cases driven through each engine (engines.mjs), real drops of real files
// where the engine has them, the downloads AutoSave and Save make, and the requests the
// page makes (none). Every decoded text is held to what z80recode-cli writes.
//   Z80_PAGE=build/web/web/z80recode.html Z80_CLI=build/linux/cli/z80recode-cli \
//     [Z80_ENGINES=chromium,firefox,webkit] [Z80_BIG_MIB=200] node --test tests/web/page_test.mjs
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {createHash} from 'node:crypto';
import {copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, truncateSync, utimesSync, writeFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {after, before, beforeEach, describe, it} from 'node:test';
import {pathToFileURL} from 'node:url';
import {eventLoopGaps, freshDir, kEngines, launch, missing, removeDir, watchEventLoop} from './engines.mjs';
import {bigSource, demoSource, everyByteSource, farWordSource, kEnd, oneLineSource, ordinarySource, record} from './fixtures.mjs';

const pagePath = resolve(process.env.Z80_PAGE || 'build/web/web/z80recode.html');
const cli = resolve(process.env.Z80_CLI || 'build/linux/cli/z80recode-cli');
const shotPath = process.env.Z80_SCREENSHOT;  // where to keep pictures of the page (ENGINE added)
const kBigMiB = Number(process.env.Z80_BIG_MIB || 200);  // the long text's source, 0 for none
const work = mkdtempSync(join(tmpdir(), 'z80recode-page-test-'));

// The files, and what z80recode-cli writes for each: FILE.txt, and with -n.
const ordinary = ordinarySource(60);
const sources = {
  'ORDINARY.S': Buffer.concat([ordinary, kEnd]),
  'EVERYBYTE.S': everyByteSource(),
  'CUTSHORT.S': ordinary.subarray(0, ordinary.length - 3),
  'CUTINNUMBER.S': Buffer.concat([ordinary, Buffer.from([0x2a])]),
  'EMPTY.S': Buffer.alloc(0),
  'ONELINE.S': oneLineSource(3 << 20),
  'SECOND.S': Buffer.concat([record(5, Buffer.from('SECOND FILE', 'latin1')), kEnd]),
  'DEMO.S': demoSource(),
  'BIG.S': bigSource(20 << 20),
  'ONELINE20.S': oneLineSource(20 << 20),
  'MEDIUM.S': Buffer.concat([ordinarySource(3000, 5), kEnd]),
  // One word, on line 1,500,000 of 2,000,001.
  'FARWORD.S': farWordSource(2_000_001, 1_500_000, 'NEEDLE'),
  // Names a browser does not keep as they are for a download.
  '.HIDDEN.S': Buffer.concat([record(1, Buffer.from('DOT', 'latin1')), kEnd]),
  ' BLANK.S': Buffer.concat([record(2, Buffer.from('BLANK', 'latin1')), kEnd]),
  'TAB\tNAME.S': Buffer.concat([record(3, Buffer.from('TAB', 'latin1')), kEnd]),
  [`${'L'.repeat(240)}.S`]: Buffer.concat([record(4, Buffer.from('LONG', 'latin1')), kEnd]),
};
if (kBigMiB) sources['HUGE.S'] = bigSource(kBigMiB << 20);
const expected = {};  // name -> {plain, numbers}: the bytes of FILE.txt
const pathOf = (name) => join(work, name);
mkdirSync(join(work, 'n'));
for (const [name, bytes] of Object.entries(sources)) {
  writeFileSync(pathOf(name), bytes);
  copyFileSync(pathOf(name), join(work, 'n', name));
  execFileSync(cli, [pathOf(name)]);
  execFileSync(cli, ['-n', join(work, 'n', name)]);
  expected[name] = {plain: readFileSync(`${pathOf(name)}.txt`), numbers: readFileSync(join(work, 'n', `${name}.txt`))};
  rmSync(`${pathOf(name)}.txt`);
}
rmSync(join(work, 'n'), {recursive: true});
mkdirSync(join(work, 'FOLDER.S'));
after(() => rmSync(work, {recursive: true, force: true}));

// What the view shows for a FILE.txt: byte b as U+00b, lines ended by a line feed, without
// the extra line end the saved file has.
const shownText = (saved) => saved.subarray(0, saved.length - 2).toString('latin1').replaceAll('\r\n', '\n');
const sha256 = (data) => createHash('sha256').update(data).digest('hex');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls check() (in node; it may ask the page) until it gives a truthy value, at most
// timeout ms: the value, or a failure naming what never came.
async function poll(check, what, timeout = 60_000) {
  for (const start = Date.now(); ;) {
    const value = await check();
    if (value) return value;
    if (Date.now() - start > timeout) throw new Error(`${typeof what === 'function' ? await what() : what}: not within ${timeout} ms`);
    await sleep(20);
  }
}
// Two frames drawn: whatever a change just made the page do is done.
const frames = (t) => t.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// The view's whole text (its model: most of a long one is not drawn), by SHA-256 and
// length; whether each drawn line is the model's line at its place, as plain text.
async function viewText(t) {
  return t.evaluate(async () => {
    const {view} = window.z80recodeView;
    const text = view.state.doc.toString();
    const bytes = new Uint8Array(text.length);  // a plain loop: Uint8Array.from takes Chromium minutes
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    const drawn = Array.from(view.contentDOM.querySelectorAll('.cm-line'));
    // A long line is drawn only around what is in sight.
    const asModel = text.length === 0 || drawn.every((el) => {
      const line = view.state.doc.lineAt(view.posAtDOM(el, 0));
      return line.length > 4096 ? line.text.includes(el.textContent) : el.textContent === line.text;
    });
    // Markup but the editor's own (its line ends, and the gaps of a long line's sides).
    const markup = text.length === 0 ? 0 : drawn.reduce((n, el) =>
      n + el.querySelectorAll('*:not(br):not(.cm-widgetBuffer):not([contenteditable=false])').length, 0);
    return {sha256: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join(''), length: text.length,
            drawnAsModel: asModel && drawn.length > 0, markup};
  });
}
const textView = (text) => ({sha256: sha256(Buffer.from(text, 'latin1')), length: text.length, drawnAsModel: true,
  markup: 0});
const expectedView = (saved) => textView(shownText(saved));
const state = (t) => t.evaluate(() => ({state: document.documentElement.dataset.state,
  status: document.getElementById('status').textContent}));
const shownAsFailure = (t) => t.evaluate(() => document.getElementById('status').classList.contains('failed'));

async function setBox(t, selector, ticked) {
  if (await t.evaluate((s) => document.querySelector(s).checked, selector) !== ticked) await t.click(selector);
  assert.equal(await t.evaluate((s) => document.querySelector(s).checked, selector), ticked);
}

const handled = (t) => t.evaluate(() => Number(document.documentElement.dataset.handled || 0));
async function untilHandled(t, count, timeout = 400_000) {
  for (const start = Date.now(); await handled(t) < count; await sleep(50))
    if (Date.now() - start > timeout) {
      const {state: shown, status} = await state(t);
      throw new Error(`the page never finished the drop (state ${shown}, status "${status}")`);
    }
}

// Drops files on the view and waits until the page has handled it.
async function drop(t, paths, options) {
  const before = await handled(t);
  if (await t.dropFiles(paths, options) === false) throw new Error('this engine cannot drop so');
  await untilHandled(t, before + 1);
}

// Whether the download named name holds want's bytes, once it holds as many (WebKit
// writes a download under its own name as it goes); removed after reading.
async function downloaded(t, name, want) {
  const path = join(t.downloadDir, name);
  await poll(() => t.downloads().includes(name), () => `downloaded ${name} (have ${t.downloads().join(', ')})`);
  let bytes;
  await poll(() => {
    bytes = readFileSync(path);
    return bytes.length >= want.length && bytes.equals(want);
  }, `${name} holds its ${want.length} bytes`, 15_000).catch(() => {
    console.log(`# ${name}: ${bytes.length} bytes, not the ${want.length} of z80recode-cli`);
  });
  rmSync(path);
  return bytes.equals(want);
}
// The downloads the page handed the browser: a file it never handed over is never saved.
const handedOver = (t) => t.evaluate(() => window.z80recodeView.downloads());

// The page's event loop watched (engines.mjs): the worst gap between two turns of a 5 ms
// timer, and how many gaps were over the budget of 60 ms.
const watchGaps = (t) => t.evaluate(watchEventLoop);
const gapsSeen = (t) => t.evaluate(eventLoopGaps);

// Drops a large file with AutoSave ticked, clicking a box meanwhile; prints the worst gap
// between two turns of the page's event loop and the fill time; checks what was shown.
async function fillWhileClicking(t, name, {autoSave = true} = {}) {
  await setBox(t, '#line-numbers', false);
  await setBox(t, '#auto-save', autoSave);
  await watchGaps(t);
  const started = performance.now();
  const before = await handled(t);
  await t.dropFiles([pathOf(name)]);
  let clicks = 0;
  while (await handled(t) === before) {  // ten clicks a second, as fast as a hand clicks
    await t.click('#line-numbers');
    ++clicks;
    await sleep(100);
  }
  const fillMs = performance.now() - started;
  const gaps = await gapsSeen(t);
  console.log(`${t.engine}: ${name} (${(sources[name].length / 1e6).toFixed(1)} MB, text ` +
              `${(expected[name].plain.length / 1e6).toFixed(1)} MB): shown in ${fillMs.toFixed(0)} ms; ` +
              `worst event-loop gap ${gaps.worst.toFixed(1)} ms, ${gaps.over} over 60 ms; ${clicks} clicks`);
  await setBox(t, '#line-numbers', false);
  assert.deepEqual(await viewText(t), expectedView(expected[name].plain));
  if (autoSave) assert.ok(await downloaded(t, `${name}.txt`, expected[name].plain));
  await setBox(t, '#auto-save', false);
  return {fillMs, gaps};
}

// Where the caret is, and whether a place of the text (the caret, the start, the end) is
// in sight: wholly, or only up and down (across, a long line's end is far to the right).
const caretAt = (t) => t.evaluate(() => {
  const {view} = window.z80recodeView;
  const {head, anchor} = view.state.selection.main;
  return {head, anchor, length: view.state.doc.length, line: view.state.doc.lineAt(head).number};
});
const inSight = (t, where, across = true) => t.evaluate((where, across) => {
  const {view} = window.z80recodeView;
  const pos = {caret: view.state.selection.main.head, start: 0, end: view.state.doc.length,
    lastLine: view.state.doc.line(view.state.doc.lines).from}[where];
  const at = view.coordsAtPos(pos);
  const box = view.scrollDOM.getBoundingClientRect();
  return !!at && at.top >= box.top - 1 && at.bottom <= box.bottom + 1 &&
    (!across || (at.left >= box.left - 1 && at.right <= box.right + 1));
}, where, across);

// The last line of the text is in sight after Ctrl+End and after the scroll bar is taken
// to its end; the first again after Ctrl+Home; the middle halfway along the scroll bar.
async function lastLineReachable(t) {
  await t.click('#source-view');
  await t.key('Control', 'End');
  await poll(async () => {
    const {head, length} = await caretAt(t);
    return head === length && await inSight(t, 'caret');
  }, 'Ctrl+End: the caret at the end of the text, in sight');
  await t.key('Control', 'Home');
  await poll(async () => (await caretAt(t)).head === 0 && await inSight(t, 'start'), 'Ctrl+Home: the start in sight');
  await t.evaluate(() => {  // the scroll bar's thumb taken to the end
    const {scrollDOM} = window.z80recodeView.view;
    scrollDOM.scrollTop = scrollDOM.scrollHeight;
  });
  await poll(() => inSight(t, 'lastLine', false), 'scroll bar at its end: the last line in sight');
  // Halfway along the scroll bar: the middle of the text, a screenful of lines drawn.
  await t.evaluate(() => {
    const {scrollDOM} = window.z80recodeView.view;
    scrollDOM.scrollTop = (scrollDOM.scrollHeight - scrollDOM.clientHeight) / 2;
  });
  await poll(() => t.evaluate(() => {
    const {view} = window.z80recodeView;
    const lines = view.state.doc.lines;
    const first = view.state.doc.lineAt(view.lineBlockAtHeight(view.scrollDOM.scrollTop).from).number;
    const drawn = view.contentDOM.querySelectorAll('.cm-line').length;
    return drawn >= 1 && drawn < 400 && (lines < 100 || Math.abs(first / lines - 0.5) < 0.05);
  }), 'halfway: the middle of the text drawn');
  assert.deepEqual((await viewText(t)).drawnAsModel, true);
}

for (const engineName of kEngines) {
  describe(`${engineName}`, () => {
    let engine, downloadDir;
    before(async () => {
      const absent = missing(engineName);
      if (absent) throw new Error(`${absent} is missing: run scripts/install-deps.sh web`);
      downloadDir = freshDir(`z80recode-downloads-${engineName}-`);
      engine = await launch(engineName, downloadDir);
    });
    after(async () => {
      await engine?.close();
      if (downloadDir) removeDir(downloadDir);
    });

    describe('the page opened from a file', () => {
      let t;
      before(async () => {
        t = await engine.open(pathToFileURL(pagePath).href);
        Object.assign(t, {engine: engineName, downloadDir});
        console.log(`${engineName}: drops are ${t.dropKind}`);
      });
      // Each case starts with both boxes clear, whatever the one before it left.
      beforeEach(async () => {
        await t.tidy?.();
        await setBox(t, '#line-numbers', false);
        await setBox(t, '#auto-save', false);
      });

      it('looks like the window, with a status line and buttons of 24 px at least', async () => {
        const look = await t.evaluate(() => ({
          title: document.title, h1: document.querySelector('h1').textContent,
          labels: Array.from(document.querySelectorAll('label'), (l) => l.textContent.trim()),
          boxes: Array.from(document.querySelectorAll('input[type=checkbox]'), (b) => b.checked),
          text: window.z80recodeView.text(), editable: document.querySelector('#source-view .cm-content').isContentEditable,
          placeholder: document.querySelector('#source-view .cm-placeholder')?.textContent,
          kernel: document.documentElement.dataset.kernel,
          buttons: Array.from(document.querySelectorAll('button'), (b) => [b.textContent, b.getBoundingClientRect().height >= 24]),
          save: document.getElementById('save').disabled,
          live: [document.getElementById('status').getAttribute('role'), document.getElementById('status').getAttribute('aria-live')],
        }));
        assert.deepEqual(look, {title: 'dragdrop to recode', h1: 'dragdrop to recode',
          labels: ['Include line numbers', 'AutoSave'], boxes: [false, false], text: '', editable: true,
          placeholder: 'Drop a tokenised source file here',
          kernel: 'simd128', buttons: [['Choose file', true], ['Save', true]], save: true, live: ['status', 'polite']});
      });

      // Each file with both boxes clear, then with both ticked: the view, the download.
      for (const name of ['ORDINARY.S', 'EVERYBYTE.S', 'CUTSHORT.S', 'CUTINNUMBER.S', 'EMPTY.S', 'ONELINE.S']) {
        it(`shows and saves ${name} as z80recode-cli does, with and without line numbers`, async () => {
          await setBox(t, '#line-numbers', false);
          await setBox(t, '#auto-save', false);
          const handed = (await handedOver(t)).length;
          await drop(t, [pathOf(name)]);
          assert.deepEqual(await viewText(t), expectedView(expected[name].plain));
          const lines = expected[name].plain.toString('latin1').split('\r\n').length - 2;
          assert.equal((await state(t)).status, `${name}: ${sources[name].length.toLocaleString('en')} byte` +
            `${sources[name].length === 1 ? '' : 's'}, ${lines.toLocaleString('en')} line${lines === 1 ? '' : 's'}, done.`);
          assert.equal((await handedOver(t)).length, handed, 'AutoSave clear: nothing saved');

          await setBox(t, '#line-numbers', true);
          await setBox(t, '#auto-save', true);
          await drop(t, [pathOf(name)]);
          assert.deepEqual(await viewText(t), expectedView(expected[name].numbers));
          assert.ok(await downloaded(t, `${name}.txt`, expected[name].numbers), 'saved as z80recode-cli -n');
          assert.match((await state(t)).status, new RegExp(`done\\. Saved ${name.replace('.', '\\.')}\\.txt\\.$`));
        });
      }

      it('saves exactly what z80recode-cli writes without line numbers', async () => {
        await setBox(t, '#line-numbers', false);
        await setBox(t, '#auto-save', true);
        await drop(t, [pathOf('EVERYBYTE.S')]);
        assert.ok(await downloaded(t, 'EVERYBYTE.S.txt', expected['EVERYBYTE.S'].plain));
        await setBox(t, '#auto-save', false);
      });

      it('reads the boxes at the drop: ticking one changes nothing until the next drop', async () => {
        await setBox(t, '#line-numbers', false);
        await drop(t, [pathOf('ORDINARY.S')]);
        const before = await handled(t);
        await setBox(t, '#line-numbers', true);
        await frames(t);
        assert.deepEqual(await viewText(t), expectedView(expected['ORDINARY.S'].plain));
        assert.equal(await handled(t), before, 'no decode started');
        await setBox(t, '#line-numbers', false);
      });

      it('replaces the whole view, edits included, at a second drop; Save writes the decode, not the edits', async () => {
        await drop(t, [pathOf('ORDINARY.S')]);
        await t.click('#source-view');
        await t.key('Control', 'Home');
        await t.type('typed by hand');
        await poll(async () => /^typed by hand/.test(await t.evaluate(() => window.z80recodeView.text())), 'the typed text');
        await t.click('#save');
        assert.ok(await downloaded(t, 'ORDINARY.S.txt', expected['ORDINARY.S'].plain));
        await drop(t, [pathOf('SECOND.S')]);
        assert.deepEqual(await viewText(t), expectedView(expected['SECOND.S'].plain));
        await t.click('#source-view');
        await t.key('Control', 'z');
        await frames(t);
        assert.deepEqual(await viewText(t), expectedView(expected['SECOND.S'].plain), 'Undo reaches no older file');
      });

      it('decodes only the first of several files', async () => {
        await setBox(t, '#auto-save', true);
        const handed = (await handedOver(t)).length;
        await drop(t, [pathOf('SECOND.S'), pathOf('ORDINARY.S')]);
        assert.deepEqual(await viewText(t), expectedView(expected['SECOND.S'].plain));
        assert.ok(await downloaded(t, 'SECOND.S.txt', expected['SECOND.S'].plain));
        assert.deepEqual((await handedOver(t)).slice(handed), ['SECOND.S.txt']);
        await setBox(t, '#auto-save', false);
      });

      it('says a folder is not a file, and leaves the view as it was, during a fill too', async (c) => {
        if (engineName !== 'chromium') return c.skip(`${engineName}'s driver cannot hand the page a folder`);
        await drop(t, [pathOf('SECOND.S')]);
        await setBox(t, '#auto-save', true);
        await drop(t, [pathOf('FOLDER.S')]);
        assert.deepEqual(await state(t), {state: 'unchanged', status: 'FOLDER.S is a folder, not a file. The view is unchanged.'});
        assert.deepEqual(await viewText(t), expectedView(expected['SECOND.S'].plain));
        // A folder dropped while a file fills the view ends the fill, as a failure does.
        await t.dropFiles([pathOf('BIG.S')]);
        await poll(() => t.evaluate(() => window.z80recodeView.lines() > 1000), 'the fill on show');
        await drop(t, [pathOf('FOLDER.S')]);
        assert.deepEqual(await state(t), {state: 'unchanged', status: 'FOLDER.S is a folder, not a file. The view is unchanged.'});
        assert.deepEqual(await viewText(t), expectedView(expected['SECOND.S'].plain));
        // So too when the fill on show was replaced by one that shows nothing yet.
        await t.dropFiles([pathOf('BIG.S')]);
        await poll(() => t.evaluate(() => window.z80recodeView.lines() > 1000), 'the fill on show');
        await t.dropFiles([pathOf('BIG.S')]);
        await drop(t, [pathOf('FOLDER.S')]);
        assert.equal((await state(t)).state, 'unchanged');
        assert.deepEqual(await viewText(t), expectedView(expected['SECOND.S'].plain));
        assert.equal(await t.evaluate(() => window.z80recodeView.filling()), false);
        const handed = await handedOver(t);
        assert.ok(!handed.includes('FOLDER.S.txt') && !handed.includes('BIG.S.txt'), handed.join(', '));
        await setBox(t, '#auto-save', false);
      });

      // The file, last changed an hour ago, shrinks once its first text is on show: long
      // before a read of 64 MiB can end in any engine, so the change always comes in the
      // middle of the read. (WebKit sees a change by the file's time, to the second; its
      // read may give zeros for the bytes gone, so it is tried three times there.)
      for (const run of engineName === 'webkit' ? [1, 2, 3] : [1]) {
        it(`says so when the file changes while it is read, and leaves the view as it was${run > 1 ? ` (${run})` : ''}`, async () => {
          const name = 'CHANGING.S';
          writeFileSync(pathOf(name), bigSource(64 << 20));
          const anHourAgo = Date.now() / 1000 - 3600;
          utimesSync(pathOf(name), anHourAgo, anHourAgo);
          await drop(t, [pathOf('SECOND.S')]);
          await setBox(t, '#auto-save', true);
          const before = await handled(t);
          await t.dropFiles([pathOf(name)]);
          await poll(() => t.evaluate(() => window.z80recodeView.lines() >= 1000 || !window.z80recodeView.filling()),
            'the first text on show');
          truncateSync(pathOf(name), 1 << 20);
          await untilHandled(t, before + 1);
          rmSync(pathOf(name));
          const {state: settled, status} = await state(t);
          await setBox(t, '#auto-save', false);
          assert.equal(settled, 'unchanged', `the read ended before the file changed: ${status}`);
          assert.match(status, /^CHANGING\.S could not be read to its end: .+\. The view is unchanged; nothing was saved\.$/);
          console.log(`${engineName}: ${status}`);
          assert.ok(await shownAsFailure(t));
          assert.deepEqual(await viewText(t), expectedView(expected['SECOND.S'].plain));
          assert.ok(!(await handedOver(t)).includes(`${name}.txt`));
        });
      }

      // A FILE.txt larger than the browser downloads whole (here the page's limit lowered
      // to 100 bytes) is not handed to it, by AutoSave nor by Save; the line says why and
      // what to use instead, and the text stays on show.
      it('says a text too large for a download was not saved, and to use z80recode-cli', async () => {
        const limit = await t.evaluate(() => window.z80recodeView.downloadLimit);
        await t.evaluate(() => { window.z80recodeView.downloadLimit = 100; });
        await setBox(t, '#auto-save', true);
        await drop(t, [pathOf('ORDINARY.S')]);
        const refusal = `done. ORDINARY.S.txt (${expected['ORDINARY.S'].plain.length.toLocaleString('en')} bytes) ` +
          'is larger than this browser downloads whole (100 bytes), so it was not saved: use z80recode-cli ORDINARY.S.';
        const {state: settled, status} = await state(t);
        assert.equal(settled, 'shown');
        assert.ok(status.endsWith(refusal), status);
        assert.ok(await shownAsFailure(t));
        assert.deepEqual(await viewText(t), expectedView(expected['ORDINARY.S'].plain));
        const handed = (await handedOver(t)).length;
        await t.click('#save');
        assert.ok((await state(t)).status.endsWith(refusal));
        assert.equal((await handedOver(t)).length, handed);
        await setBox(t, '#auto-save', false);
        await t.evaluate((bytes) => { window.z80recodeView.downloadLimit = bytes; }, limit);
      });

      // A name a browser would change is changed by the page, which says to what: one every
      // engine keeps as it is (at most 200 bytes).
      for (const [name, saved] of [['.HIDDEN.S', '_HIDDEN.S.txt'], [' BLANK.S', '_BLANK.S.txt'],
        ['TAB\tNAME.S', 'TAB_NAME.S.txt'], [`${'L'.repeat(240)}.S`, `${'L'.repeat(196)}.txt`]]) {
        it(`saves ${JSON.stringify(name.slice(0, 12))}… as ${saved.slice(0, 12)}… and says so`, async () => {
          await setBox(t, '#auto-save', true);
          await drop(t, [pathOf(name)]);
          assert.ok(await downloaded(t, saved, expected[name].plain));
          assert.ok((await state(t)).status.endsWith(` Saved as ${saved}.`), (await state(t)).status);
          assert.ok(!await shownAsFailure(t));
          await setBox(t, '#auto-save', false);
        });
      }

      it('refuses dragged text and files dropped beside the view; lights the view up for a file', async (c) => {
        if (engineName !== 'chromium') return c.skip(`${engineName}'s driver has no drag from outside the browser`);
        const {page} = t;
        await drop(t, [pathOf('SECOND.S')]);
        await page.evaluate(() => {
          window.dragLog = [];
          for (const type of ['dragenter', 'dragover', 'drop'])
            window.addEventListener(type, (e) => window.dragLog.push({type, effect: e.dataTransfer.dropEffect,
              lit: document.getElementById('source-view').classList.contains('drop-target')}));
        });
        const before = await handled(t);
        for (const [at, data, mask] of [['#source-view', 'text'], ['h1'], ['label'], ['.note'], ['#status'], ['#source-view', null, 16]]) {
          await page.evaluate(() => { window.dragLog = []; });
          if (data === 'text') await t.dragText('dragged text', at);
          else await t.dropFiles([pathOf('ORDINARY.S')], {at, mask});
          // The drag's three events, each answered before the next is sent.
          const log = await poll(() => page.evaluate(() => window.dragLog.length >= 2 && window.dragLog),
            `drag events seen over ${at}`);
          for (const event of log) assert.deepEqual([event.effect, event.lit], ['none', false], `${event.type} over ${at}`);
          assert.ok(!log.some((e) => e.type === 'drop'), `no drop over ${at}`);
        }
        assert.equal(await handled(t), before);
        assert.deepEqual(await viewText(t), expectedView(expected['SECOND.S'].plain));
        await page.evaluate(() => { window.dragLog = []; });
        await drop(t, [pathOf('ORDINARY.S')]);
        const log = await page.evaluate(() => window.dragLog);
        assert.deepEqual([...new Set(log.map((e) => `${e.type} ${e.effect} ${e.lit}`))],
          ['dragenter copy true', 'dragover copy true', 'drop copy false']);
        assert.equal(await page.evaluate(() => document.getElementById('source-view').classList.contains('drop-target')), false);
      });

      it('decodes a file chosen with the button as a drop', async () => {
        const before = await handled(t);
        await t.chooseFile(pathOf('EVERYBYTE.S'));
        await untilHandled(t, before + 1);
        assert.deepEqual(await viewText(t), expectedView(expected['EVERYBYTE.S'].plain));
      });

      it('fills 20 MiB answering all the while, every line reachable; a new drop replaces the fill', async () => {
        await fillWhileClicking(t, 'BIG.S');
        await lastLineReachable(t);
        await fillWhileClicking(t, 'ONELINE20.S');
        await lastLineReachable(t);

        const now = await handled(t);
        await t.dropFiles([pathOf('BIG.S')]);
        await poll(() => t.evaluate(() => window.z80recodeView.lines() > 1000), 'the fill on show');
        assert.equal(await t.evaluate(() => document.getElementById('save').disabled), true, 'no Save during a fill');
        await drop(t, [pathOf('SECOND.S')]);
        // The replaced fill's decode was stopped: it can never end.
        assert.equal(await t.evaluate(() => window.z80recodeView.filling()), false);
        assert.equal(await handled(t), now + 1, 'the replaced fill never ends');
        assert.deepEqual(await viewText(t), expectedView(expected['SECOND.S'].plain));
      });

      // The search panel: a word on line 1,500,000 of 2,000,001, found, counted and shown.
      it('finds a word far down a long text with its search panel', async () => {
        await setBox(t, '#line-numbers', false);
        await drop(t, [pathOf('FARWORD.S')]);
        assert.equal(await t.evaluate(() => window.z80recodeView.lines()),
          shownText(expected['FARWORD.S'].plain).split('\n').length);
        await t.click('#source-view');
        await t.key('Control', 'Home');
        await t.key('Control', 'f');
        await poll(() => t.evaluate(() => document.activeElement?.name === 'search'), 'the search field focused');
        await t.type('NEEDLE');
        await t.key('Enter');
        await poll(async () => (await caretAt(t)).line === 1_500_000 && await inSight(t, 'caret'),
          async () => `the word found, in sight (caret ${JSON.stringify(await caretAt(t))})`);
        await poll(() => t.evaluate(() => document.querySelector('.cm-search-count')?.textContent === '1 match'),
          async () => `"1 match" (${await t.evaluate(() => document.querySelector('.cm-search-count')?.textContent)})`);
        const {head, anchor} = await caretAt(t);
        assert.equal(Math.abs(head - anchor), 'NEEDLE'.length);
        await t.key('Escape');
        await poll(() => t.evaluate(() => !document.querySelector('.cm-search')), 'the panel closed');
      });

      // Three pages selected with Shift+PageDown and deleted: shown, copied and held as the
      // decode without them (a page down keeps the caret's place across, so the last line
      // may be cut inside); three edits undone one by one, and done again.
      it('deletes lines selected by the keys, and undoes and redoes three edits exactly', async () => {
        await setBox(t, '#line-numbers', false);
        await drop(t, [pathOf('MEDIUM.S')]);
        const text = shownText(expected['MEDIUM.S'].plain);
        await t.click('#source-view');
        await t.key('Control', 'Home');
        for (let i = 0; i < 3; ++i) await t.key('Shift', 'PageDown');
        const selected = await poll(async () => {
          const at = await caretAt(t);
          return at.anchor === 0 && at.line > 30 && at;
        }, 'three pages selected');
        await t.key('Delete');
        const cut = text.slice(selected.head);
        await poll(async () => (await viewText(t)).length === cut.length, 'the lines deleted');
        assert.deepEqual(await viewText(t), textView(cut), 'shown and held');
        assert.deepEqual(await copyAll(t), {length: cut.length, sha256: sha256(Buffer.from(cut, 'latin1'))}, 'copied');

        // Two more edits far apart, each one of its own: typed at the start, at the end.
        await t.key('Control', 'Home');
        await t.type('FIRST ');
        await t.key('Control', 'End');
        await t.type(' LAST');
        const edited = `FIRST ${cut} LAST`;
        await poll(async () => (await viewText(t)).length === edited.length, 'the typed edits');
        assert.deepEqual(await viewText(t), textView(edited));
        for (let i = 0; i < 3; ++i) await t.key('Control', 'z');
        await poll(async () => (await viewText(t)).length === text.length, 'three undos');
        assert.deepEqual(await viewText(t), textView(text));
        await t.key('Control', 'z');
        await frames(t);
        assert.deepEqual(await viewText(t), textView(text), 'the decoded text is never undone');
        for (let i = 0; i < 3; ++i) await t.key('Control', 'y');
        await poll(async () => (await viewText(t)).length === edited.length, 'three redos');
        assert.deepEqual(await viewText(t), textView(edited));
      });

      // A typed Enter and a pasted block of lines (copied from the text with Ctrl+C, pasted
      // with Ctrl+V): each line drawn in a place of its own.
      it('takes a typed Enter and a pasted block, every line drawn apart', async () => {
        await drop(t, [pathOf('ORDINARY.S')]);
        const text = shownText(expected['ORDINARY.S'].plain);
        await t.click('#source-view');
        await t.key('Control', 'Home');
        await t.key('ArrowDown');
        await t.key('Enter');
        const second = text.indexOf('\n') + 1;
        const entered = `${text.slice(0, second)}\n${text.slice(second)}`;
        await poll(async () => (await viewText(t)).length === entered.length, 'the Enter');
        assert.deepEqual(await viewText(t), textView(entered));
        const block = await t.evaluate(() => {
          const {view} = window.z80recodeView;
          const from = view.state.doc.line(5).from, to = view.state.doc.line(8).from - 1;
          view.dispatch({selection: {anchor: from, head: to}});
          return view.state.sliceDoc(from, to);
        });
        await t.key('Control', 'c');
        await t.key('Control', 'Home');
        await t.key('ArrowDown');
        await t.key('Control', 'v');
        const want = `${entered.slice(0, second)}${block}${entered.slice(second)}`;
        await poll(async () => (await viewText(t)).length === want.length, 'the paste');
        assert.deepEqual(await viewText(t), textView(want));
        const overlaps = await t.evaluate(() => {
          const boxes = Array.from(document.querySelectorAll('#source-view .cm-line'), (l) => l.getBoundingClientRect());
          return boxes.slice(1).filter((box, i) => box.top < boxes[i].bottom - 0.5).length;
        });
        assert.equal(overlaps, 0, 'no line drawn over another');
      });

      // Select all as the context menu's command does it, and Ctrl+Shift+End: the whole
      // text, most of it never drawn; shift+click across far lines keeps its anchor.
      it('selects to any distance: the menu\'s select all, Ctrl+Shift+End, shift+click', async () => {
        await drop(t, [pathOf('MEDIUM.S')]);
        const text = shownText(expected['MEDIUM.S'].plain);
        await t.click('#source-view');
        await t.evaluate(() => document.execCommand('selectAll'));
        await poll(async () => {
          const {head, anchor, length} = await caretAt(t);
          return Math.min(head, anchor) === 0 && Math.max(head, anchor) === length;
        }, async () => `the menu's select all (${JSON.stringify(await caretAt(t))})`);
        assert.deepEqual(await copyAll(t, {keys: false}), {length: text.length, sha256: sha256(Buffer.from(text, 'latin1'))});

        await t.key('Control', 'Home');
        await t.key('Control', 'Shift', 'End');
        await poll(async () => {
          const {head, anchor, length} = await caretAt(t);
          return anchor === 0 && head === length;
        }, 'Ctrl+Shift+End: to the end');

        await t.key('Control', 'Home');
        await poll(async () => (await caretAt(t)).head === 0, 'Ctrl+Home');
        await frames(t);
        // Scrolled (again, should the editor still be bringing the caret into sight).
        await poll(() => t.evaluate(() => {
          const {view} = window.z80recodeView;
          if (view.viewport.from === 0) view.scrollDOM.scrollTop = view.scrollDOM.scrollHeight * 0.8;
          return view.viewport.from > 0;
        }), 'scrolled far');
        await frames(t);
        const at = await t.evaluate(() => {
          const {view} = window.z80recodeView;
          const box = view.scrollDOM.getBoundingClientRect();
          const pos = view.posAtCoords({x: box.left + 40, y: box.top + box.height / 2});
          const line = view.state.doc.lineAt(pos);
          const where = view.coordsAtPos(line.from);
          return {x: where.left + 1, y: (where.top + where.bottom) / 2, from: line.from, number: line.number};
        });
        await t.shiftClickAt(at.x, at.y);
        await poll(async () => {
          const {head, anchor} = await caretAt(t);
          return anchor === 0 && Math.abs(head - at.from) <= 1;
        }, async () => `shift+click on line ${at.number} (${JSON.stringify(await caretAt(t))})`);
        assert.ok(at.number > 2000, `line ${at.number}`);
      });

      // The caret keys move by lines and pages as in a text field, however far, and the view
      // is one Tab stop after the buttons.
      it('moves by the caret keys as a text field does, and is one Tab stop', async () => {
        await drop(t, [pathOf('MEDIUM.S')]);
        await t.click('#source-view');
        await t.key('Control', 'Home');
        for (let i = 0; i < 100; ++i) await t.key('ArrowDown');
        await poll(async () => (await caretAt(t)).line === 101, async () => `ArrowDown ×100: line 101 (${(await caretAt(t)).line})`);
        await t.key('PageDown');
        const down = (await poll(async () => { const at = await caretAt(t); return at.line > 111 && at; }, 'PageDown')).line;
        await t.key('PageUp');
        await poll(async () => Math.abs((await caretAt(t)).line - 101) <= 1,
          async () => `PageUp from line ${down}: back to line 101 (${(await caretAt(t)).line})`);
        assert.ok(await inSight(t, 'caret', false));
        await t.evaluate(() => document.getElementById('save').focus());
        await t.key('Tab');
        await poll(() => t.evaluate(() => document.activeElement === window.z80recodeView.view.contentDOM),
          async () => `Tab from Save: the text (${await t.evaluate(() => document.activeElement?.outerHTML.slice(0, 60))})`);
      });

      // A copy of more than this engine's clipboard takes (the limit here lowered to 100
      // characters) is refused, with the words, and puts nothing on the clipboard.
      it('refuses a copy over the limit and says to use Save', async () => {
        await drop(t, [pathOf('ORDINARY.S')]);
        const text = shownText(expected['ORDINARY.S'].plain);
        const limit = await t.evaluate(() => window.z80recodeView.copyLimit);
        await t.evaluate(() => { window.z80recodeView.copyLimit = 100; });
        await t.click('#source-view');
        await t.key('Control', 'a');
        await t.key('Control', 'c');
        const refusal = `The selection holds ${text.length.toLocaleString('en')} characters, more than this browser ` +
          'copies at once (100 characters): Save gives the whole text as a file.';
        await poll(async () => (await state(t)).status === refusal, async () => `the refusal (${(await state(t)).status})`);
        assert.ok(await shownAsFailure(t));
        assert.deepEqual(await copyAll(t, {keys: false}), {length: 0, sha256: sha256(Buffer.alloc(0))}, 'nothing copied');
        await t.evaluate((chars) => { window.z80recodeView.copyLimit = chars; }, limit);
      });

      if (kBigMiB) {
        it(`fills ${kBigMiB} MiB, every line reachable, Ctrl+A and Ctrl+C copy it whole or say to use Save (slow)`, async () => {
          await fillWhileClicking(t, 'HUGE.S', {autoSave: false});
          await lastLineReachable(t);
          const text = shownText(expected['HUGE.S'].plain);
          const limit = await t.evaluate(() => window.z80recodeView.copyLimit);
          if (text.length <= limit) {
            assert.deepEqual(await copyAllToClipboard(t, text.length), sha256(Buffer.from(text, 'utf8')));
          } else {
            await copyAllToClipboard(t, text.length);
            assert.match((await state(t)).status, /^The selection holds .* Save gives the whole text as a file\.$/);
          }
          await t.click('#save');
          assert.ok(await downloaded(t, 'HUGE.S.txt', expected['HUGE.S'].plain));
          await drop(t, [pathOf('SECOND.S')]);  // lets the big text go
        });
      }

      // A long line is one line, shown whole; a copy gives it back whole, from Ctrl+A and
      // Ctrl+C (the clipboard read back) and from a selection inside it.
      it('copies the exact characters of the text, long lines whole', async () => {
        await setBox(t, '#line-numbers', true);
        await drop(t, [pathOf('ONELINE.S')]);
        const text = shownText(expected['ONELINE.S'].numbers);
        assert.equal(await copyAllToClipboard(t, text.length), sha256(Buffer.from(text, 'utf8')));
        const part = await t.evaluate(() => {
          const {view} = window.z80recodeView;
          view.focus();  // a copy is the editor's while the selection is in it
          view.dispatch({selection: {anchor: 100, head: 2148}});
          const event = new ClipboardEvent('copy', {clipboardData: new DataTransfer(), bubbles: true, cancelable: true});
          view.contentDOM.dispatchEvent(event);
          return event.clipboardData.getData('text/plain');
        });
        assert.equal(part, text.slice(100, 2148));
        await setBox(t, '#line-numbers', false);
        // A short text is copied at once, every byte value as its character.
        await drop(t, [pathOf('EVERYBYTE.S')]);
        const short = shownText(expected['EVERYBYTE.S'].plain);
        assert.deepEqual(await copyAll(t), {length: short.length, sha256: sha256(Buffer.from(short, 'latin1'))});
      });

      it('makes no request but for the page itself, and breaks none of its own rules', async () => {
        if (shotPath) {
          await t.setViewport(640, 420);
          await setBox(t, '#line-numbers', true);
          await drop(t, [pathOf('DEMO.S')]);
          assert.deepEqual(await viewText(t), expectedView(expected['DEMO.S'].numbers));
          await t.screenshot(shotPath.replace(/\.png$/, `-${engineName}.png`));
        }
        if (t.requests) {
          assert.deepEqual(t.requests.filter((url) => !url.startsWith('blob:') && !url.startsWith('data:')),
            engineName === 'chromium' ? [pathToFileURL(pagePath).href] : t.requests.filter((u) => u.startsWith('file:')));
          assert.ok(t.requests.every((url) => /^(file|blob|data):/.test(url)), t.requests.join(' '));
        }
        await t.takeErrors?.();
        assert.deepEqual(t.errors, []);
      });
    });

    describe('the page from a web server, with the plain module', () => {
      let server, served = [], t;
      before(async () => {
        server = createServer((request, response) => {
          served.push(request.url);
          if (request.url.split(/[?#]/)[0] !== '/z80recode.html') return response.writeHead(404).end();
          response.writeHead(200, {'content-type': 'text/html; charset=utf-8'}).end(readFileSync(pagePath));
        });
        await new Promise((r) => server.listen(0, '127.0.0.1', r));
        t = await engine.open(`http://127.0.0.1:${server.address().port}/z80recode.html#scalar`);
        Object.assign(t, {engine: engineName, downloadDir});
      });
      after(() => server?.close());

      it('shows every file as z80recode-cli writes it', async () => {
        assert.equal(await t.evaluate(() => document.documentElement.dataset.kernel), 'scalar');
        for (const name of ['DEMO.S', 'ORDINARY.S', 'EVERYBYTE.S', 'CUTSHORT.S', 'CUTINNUMBER.S', 'EMPTY.S', 'ONELINE.S']) {
          for (const numbers of [false, true]) {
            await setBox(t, '#line-numbers', numbers);
            await drop(t, [pathOf(name)]);
            assert.deepEqual(await viewText(t), expectedView(expected[name][numbers ? 'numbers' : 'plain']), name);
          }
        }
        await setBox(t, '#auto-save', true);
        await drop(t, [pathOf('EVERYBYTE.S')]);
        assert.ok(await downloaded(t, 'EVERYBYTE.S.txt', expected['EVERYBYTE.S'].numbers));
        await setBox(t, '#auto-save', false);
      });

      it('asks the server for the page alone', async () => {
        assert.deepEqual(served, ['/z80recode.html']);
        if (t.requests) {
          assert.deepEqual(t.requests.filter((url) => !/^(blob|data):/.test(url)).map((url) => url.split('#')[0]),
            [(await t.url()).split('#')[0]]);
        }
        await t.takeErrors?.();
        assert.deepEqual(t.errors, []);
      });
    });
  });
}

// Ctrl+A (unless the selection is made), then a copy: the length and SHA-256 of what it
// gave.
async function copyAll(t, {keys = true} = {}) {
  if (keys) {
    await t.click('#source-view');
    await t.key('Control', 'a');
  }
  const {copyMs, ...copied} = await t.evaluate(async () => {
    const event = new ClipboardEvent('copy', {clipboardData: new DataTransfer(), bubbles: true, cancelable: true});
    const started = performance.now();
    window.z80recodeView.view.contentDOM.dispatchEvent(event);
    const copyMs = performance.now() - started;
    const text = event.clipboardData.getData('text/plain');
    const bytes = new Uint8Array(text.length);  // a plain loop: Uint8Array.from takes Chromium minutes
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    return {length: text.length, sha256: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join(''), copyMs};
  });
  console.log(`${t.engine}: select all and copy of ${copied.length.toLocaleString('en')} characters: ` +
              `${copyMs.toFixed(0)} ms on the page's thread`);
  return copied;
}

// Ctrl+A and Ctrl+C pressed for real, the page's event loop watched meanwhile; the
// SHA-256 of the clipboard's text, as UTF-8, read back.
async function copyAllToClipboard(t, length) {
  await t.click('#source-view');
  await t.key('Control', 'a');
  await watchGaps(t);
  const started = performance.now();
  await t.key('Control', 'c');
  await frames(t);
  const copyMs = performance.now() - started;
  const gaps = await gapsSeen(t);
  console.log(`${t.engine}: Ctrl+A and Ctrl+C of ${length.toLocaleString('en')} characters: ${copyMs.toFixed(0)} ms; ` +
              `worst event-loop gap ${gaps.worst.toFixed(1)} ms, ${gaps.over} over 60 ms`);
  await t.click('h1');  // a reading of the clipboard needs a fresh click in Firefox
  return t.evaluate(async () => {
    const bytes = new TextEncoder().encode(await navigator.clipboard.readText());
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
  });
}
