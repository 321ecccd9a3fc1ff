// The page in Debian's Chromium: real drops of real files through the DevTools protocol,
// real clicks, the downloads AutoSave makes, and the requests the page makes (none).
// Every decoded text is held to what z80recode-cli writes for the same file.
//   Z80_PAGE=build/web/web/z80recode.html Z80_CLI=build/linux/cli/z80recode-cli \
//     node --test tests/web/page_test.mjs
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {createHash} from 'node:crypto';
import {copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {after, before, describe, it} from 'node:test';
import {pathToFileURL} from 'node:url';
import {centreOf, dragAndDrop, launchChromium, openPage} from './chromium.mjs';
import {bigSource, demoSource, everyByteSource, kEnd, oneLineSource, ordinarySource, record} from './fixtures.mjs';

const pagePath = resolve(process.env.Z80_PAGE || 'build/web/web/z80recode.html');
const cli = resolve(process.env.Z80_CLI || 'build/linux/cli/z80recode-cli');
const shotPath = process.env.Z80_SCREENSHOT;  // where to keep a picture of the page, if set
const work = mkdtempSync(join(tmpdir(), 'z80recode-page-test-'));
const downloadDir = join(work, 'downloads');
mkdirSync(downloadDir);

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
};
const expected = {};  // name -> {plain, numbers}: the bytes of FILE.txt
const pathOf = (name) => join(work, name);
for (const [name, bytes] of Object.entries(sources)) {
  writeFileSync(pathOf(name), bytes);
  mkdirSync(join(work, 'n'), {recursive: true});
  copyFileSync(pathOf(name), join(work, 'n', name));
  execFileSync(cli, [pathOf(name)]);
  execFileSync(cli, ['-n', join(work, 'n', name)]);
  expected[name] = {plain: readFileSync(`${pathOf(name)}.txt`), numbers: readFileSync(join(work, 'n', `${name}.txt`))};
  rmSync(`${pathOf(name)}.txt`);
}
mkdirSync(join(work, 'FOLDER.S'));

// What the view shows for a FILE.txt: byte b as U+00b, lines ended by a line feed, without
// the extra line end the saved file has.
const shownText = (saved) => saved.subarray(0, saved.length - 2).toString('latin1').replaceAll('\r\n', '\n');
const sha256 = (data) => createHash('sha256').update(data).digest('hex');

let chromium;
before(async () => { chromium = await launchChromium(); });
after(async () => {
  await chromium?.close();
  rmSync(work, {recursive: true, force: true});
});

// The view's text, by its SHA-256 and length (a 20 MiB text is not sent whole); whether
// it holds any element but its blocks; whether its rows fit in 1024 characters.
async function viewText(page) {
  return page.evaluate(async () => {
    const text = document.getElementById('source-view').textContent;
    const bytes = Uint8Array.from(text, (c) => c.charCodeAt(0));
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    // Rows of at most 1024 characters, as the Linux window shows a longer line.
    let longestRow = 0;
    for (const block of document.querySelectorAll('#source-view div:not(:has(div))'))
      for (const row of block.textContent.split('\n')) longestRow = Math.max(longestRow, row.length);
    return {sha256: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join(''), length: text.length,
            markup: document.querySelectorAll('#source-view *:not(div)').length, rowsFit: longestRow <= 1024};
  });
}
const expectedView = (saved) => {
  const text = shownText(saved);
  return {sha256: sha256(Buffer.from(text, 'latin1')), length: text.length, markup: 0, rowsFit: true};
};

async function setBox(page, selector, ticked) {
  if (await page.$eval(selector, (box) => box.checked) !== ticked) await page.click(selector);
  assert.equal(await page.$eval(selector, (box) => box.checked), ticked);
}

const handled = (page) => page.evaluate(() => Number(document.documentElement.dataset.handled || 0));
async function untilHandled(page, count) {
  await page.waitForFunction((n) => Number(document.documentElement.dataset.handled || 0) >= n,
    {timeout: 200_000, polling: 50}, count);
}

// Drops files on the view (or at another place) and waits until the page has handled it.
async function drop(t, paths, {at = '#source-view'} = {}) {
  const before = await handled(t.page);
  await dragAndDrop(t.cdp, await centreOf(t.page, at), {files: paths});
  await untilHandled(t.page, before + 1);
}

async function downloaded(t, count) {
  for (let i = 0; i < 400 && t.downloads.filter((d) => d.state === 'completed').length < count; ++i)
    await new Promise((r) => setTimeout(r, 50));
  return t.downloads.filter((d) => d.state === 'completed');
}

function savedBytes(name) {
  return readFileSync(join(downloadDir, name));
}

// The page's view of each drag event at the window, after the page's own handlers.
async function watchDrags(page) {
  await page.evaluate(() => {
    window.dragLog = [];
    for (const type of ['dragenter', 'dragover', 'drop'])
      window.addEventListener(type, (e) => window.dragLog.push({type, effect: e.dataTransfer.dropEffect,
        cancelled: e.defaultPrevented}));
  });
}

describe('the page opened from a file', () => {
  let t;
  before(async () => {
    t = await openPage(chromium.browser, pathToFileURL(pagePath).href, downloadDir);
  });

  it('looks like the window: caption, boxes unticked, an empty view, the SIMD128 module', async () => {
    assert.equal(await t.page.title(), 'dragdrop to recode');
    assert.equal(await t.page.$eval('h1', (h) => h.textContent), 'dragdrop to recode');
    const labels = await t.page.$$eval('label', (all) => all.map((l) => l.textContent.trim()));
    assert.deepEqual(labels, ['Include line numbers', 'AutoSave']);
    for (const box of ['#line-numbers', '#auto-save']) assert.equal(await t.page.$eval(box, (b) => b.checked), false);
    assert.equal(await t.page.$eval('#source-view', (v) => v.textContent), '');
    assert.equal(await t.page.$eval('#source-view', (v) => v.isContentEditable), true);
    assert.equal(await t.page.evaluate(() => document.documentElement.dataset.kernel), 'simd128');
  });

  // Each file with both boxes clear, then with both ticked: the view, and the download.
  for (const name of ['ORDINARY.S', 'EVERYBYTE.S', 'CUTSHORT.S', 'CUTINNUMBER.S', 'EMPTY.S', 'ONELINE.S']) {
    it(`shows and saves ${name} as z80recode-cli does, with and without line numbers`, async () => {
      await setBox(t.page, '#line-numbers', false);
      await setBox(t.page, '#auto-save', false);
      const saves = t.downloads.length;
      await drop(t, [pathOf(name)]);
      assert.deepEqual(await viewText(t.page), expectedView(expected[name].plain));
      assert.equal(t.downloads.length, saves, 'AutoSave clear: nothing saved');

      await setBox(t.page, '#line-numbers', true);
      await setBox(t.page, '#auto-save', true);
      await drop(t, [pathOf(name)]);
      assert.deepEqual(await viewText(t.page), expectedView(expected[name].numbers));
      const done = await downloaded(t, saves + 1);
      assert.equal(done.length, saves + 1);
      assert.equal(done.at(-1).name, `${name}.txt`);
      assert.ok(savedBytes(`${name}.txt`).equals(expected[name].numbers), 'saved bytes as z80recode-cli -n');
      rmSync(join(downloadDir, `${name}.txt`));
    });
  }

  it('saves exactly what z80recode-cli writes without line numbers', async () => {
    await setBox(t.page, '#line-numbers', false);
    await setBox(t.page, '#auto-save', true);
    const saves = t.downloads.length;
    await drop(t, [pathOf('EVERYBYTE.S')]);
    await downloaded(t, saves + 1);
    assert.ok(savedBytes('EVERYBYTE.S.txt').equals(expected['EVERYBYTE.S'].plain));
    rmSync(join(downloadDir, 'EVERYBYTE.S.txt'));
    await setBox(t.page, '#auto-save', false);
  });

  it('reads the boxes at the drop: ticking one changes nothing until the next drop', async () => {
    await setBox(t.page, '#line-numbers', false);
    await drop(t, [pathOf('ORDINARY.S')]);
    await setBox(t.page, '#line-numbers', true);
    await new Promise((r) => setTimeout(r, 300));
    assert.deepEqual(await viewText(t.page), expectedView(expected['ORDINARY.S'].plain));
    await setBox(t.page, '#line-numbers', false);
  });

  it('replaces the whole view, edits included, at a second drop', async () => {
    await drop(t, [pathOf('ORDINARY.S')]);
    await t.page.click('#source-view');
    await t.page.keyboard.type('typed by hand');
    assert.match(await t.page.$eval('#source-view', (v) => v.textContent), /typed by hand/);
    await drop(t, [pathOf('SECOND.S')]);
    assert.deepEqual(await viewText(t.page), expectedView(expected['SECOND.S'].plain));
  });

  it('decodes only the first of several files', async () => {
    await setBox(t.page, '#auto-save', true);
    const saves = t.downloads.length;
    await drop(t, [pathOf('SECOND.S'), pathOf('ORDINARY.S')]);
    assert.deepEqual(await viewText(t.page), expectedView(expected['SECOND.S'].plain));
    await downloaded(t, saves + 1);
    await new Promise((r) => setTimeout(r, 300));
    assert.deepEqual(t.downloads.slice(saves).map((d) => d.name), ['SECOND.S.txt']);
    await setBox(t.page, '#auto-save', false);
  });

  it('leaves the view as it was when the file cannot be read (a folder)', async () => {
    await drop(t, [pathOf('SECOND.S')]);
    await setBox(t.page, '#auto-save', true);
    const saves = t.downloads.length;
    await drop(t, [pathOf('FOLDER.S')]);
    assert.equal(await t.page.evaluate(() => document.documentElement.dataset.state), 'unchanged');
    assert.deepEqual(await viewText(t.page), expectedView(expected['SECOND.S'].plain));
    assert.equal(t.downloads.length, saves);
    await setBox(t.page, '#auto-save', false);
  });

  it('refuses dragged text and files dropped beside the view', async () => {
    await drop(t, [pathOf('SECOND.S')]);
    await watchDrags(t.page);
    const before = await handled(t.page);
    const cases = [
      {at: '#source-view', data: {items: [{mimeType: 'text/plain', data: 'dragged text'}]}},
      {at: 'h1', data: {files: [pathOf('ORDINARY.S')]}},
      {at: 'label', data: {files: [pathOf('ORDINARY.S')]}},
      {at: '.note', data: {files: [pathOf('ORDINARY.S')]}},
      // A source that offers the file for moving only.
      {at: '#source-view', data: {files: [pathOf('ORDINARY.S')]}, mask: 16},
    ];
    for (const {at, data, mask} of cases) {
      await t.page.evaluate(() => { window.dragLog = []; });
      await dragAndDrop(t.cdp, await centreOf(t.page, at), data, {mask});
      await new Promise((r) => setTimeout(r, 200));
      const log = await t.page.evaluate(() => window.dragLog);
      assert.ok(log.length >= 2, `drag events seen over ${at}`);
      for (const event of log) assert.equal(event.effect, 'none', `${event.type} over ${at}`);
      assert.ok(!log.some((e) => e.type === 'drop'), `no drop over ${at}`);
    }
    assert.equal(await handled(t.page), before);
    assert.deepEqual(await viewText(t.page), expectedView(expected['SECOND.S'].plain));
    // A file over the view is a copy.
    await t.page.evaluate(() => { window.dragLog = []; });
    await drop(t, [pathOf('ORDINARY.S')]);
    const log = await t.page.evaluate(() => window.dragLog);
    assert.deepEqual([...new Set(log.map((e) => `${e.type} ${e.effect}`))], ['dragenter copy', 'dragover copy', 'drop copy']);
  });

  it('decodes a file chosen with the button as a drop', async () => {
    const [chooser] = await Promise.all([t.page.waitForFileChooser(), t.page.click('#choose')]);
    const before = await handled(t.page);
    await chooser.accept([pathOf('EVERYBYTE.S')]);
    await untilHandled(t.page, before + 1);
    assert.deepEqual(await viewText(t.page), expectedView(expected['EVERYBYTE.S'].plain));
  });

  // Drops a large file with AutoSave ticked, clicking a box meanwhile; prints the worst gap
  // between two turns of the page's event loop and how long the clicks took to be
  // answered; checks the text shown and saved.
  async function fillWhileClicking(name) {
    await setBox(t.page, '#line-numbers', false);
    await setBox(t.page, '#auto-save', true);
    const saves = t.downloads.length;
    await t.page.evaluate(() => {
      window.gaps = {worst: 0, last: performance.now()};
      window.gapTimer = setInterval(() => {
        const now = performance.now();
        window.gaps.worst = Math.max(window.gaps.worst, now - window.gaps.last);
        window.gaps.last = now;
      }, 5);
    });
    const started = performance.now();
    const before = await handled(t.page);
    await dragAndDrop(t.cdp, await centreOf(t.page, '#source-view'), {files: [pathOf(name)]});
    // A click is pressing and releasing the mouse button; each call returns once the
    // page has handled the event. Ten clicks a second, as fast as a hand clicks: a flood
    // of input would starve the timer that measures the gaps.
    const box = await centreOf(t.page, '#line-numbers');
    let worstClick = 0, clicks = 0;
    while (await handled(t.page) === before) {
      const clickStart = performance.now();
      for (const type of ['mousePressed', 'mouseReleased'])
        await t.cdp.send('Input.dispatchMouseEvent', {type, ...box, button: 'left', clickCount: 1});
      worstClick = Math.max(worstClick, performance.now() - clickStart);
      ++clicks;
      await new Promise((r) => setTimeout(r, 100));
    }
    const fillMs = performance.now() - started;
    const worstGap = await t.page.evaluate(() => { clearInterval(window.gapTimer); return window.gaps.worst; });
    console.log(`${name} (${(sources[name].length / 1e6).toFixed(1)} MB, text ` +
                `${(expected[name].plain.length / 1e6).toFixed(1)} MB): shown in ${fillMs.toFixed(0)} ms; ` +
                `worst event-loop gap ${worstGap.toFixed(1)} ms; slowest of ${clicks} clicks answered in ` +
                `${worstClick.toFixed(1)} ms`);
    await setBox(t.page, '#line-numbers', false);
    assert.deepEqual(await viewText(t.page), expectedView(expected[name].plain));
    await downloaded(t, saves + 1);
    assert.ok(savedBytes(`${name}.txt`).equals(expected[name].plain));
    rmSync(join(downloadDir, `${name}.txt`));
    await setBox(t.page, '#auto-save', false);
  }

  it('fills 20 MiB in steps, answering all the while; a new drop replaces the fill', async () => {
    await fillWhileClicking('BIG.S');
    await fillWhileClicking('ONELINE20.S');

    // A drop while the big one fills: only the second file is shown, and stays.
    const now = await handled(t.page);
    await dragAndDrop(t.cdp, await centreOf(t.page, '#source-view'), {files: [pathOf('BIG.S')]});
    await t.page.waitForFunction(() => document.getElementById('source-view').childElementCount > 3);
    await drop(t, [pathOf('SECOND.S')]);
    await new Promise((r) => setTimeout(r, 1000));
    assert.equal(await handled(t.page), now + 1, 'the replaced fill never ends');
    assert.deepEqual(await viewText(t.page), expectedView(expected['SECOND.S'].plain));
  });

  // A line longer than a row is shown in rows; a copy gives it back whole, from a
  // selection of everything and from one that starts and ends inside rows.
  it('copies the exact characters of the text, long lines whole', async () => {
    await setBox(t.page, '#line-numbers', true);
    await drop(t, [pathOf('ONELINE.S')]);
    const text = shownText(expected['ONELINE.S'].numbers);
    const copies = await t.page.evaluate(async () => {
      const view = document.getElementById('source-view');
      const copied = [];
      document.addEventListener('copy', (event) => copied.push(event.clipboardData.getData('text/plain')));
      const select = (range) => {
        document.getSelection().removeAllRanges();
        document.getSelection().addRange(range);
        document.execCommand('copy');
      };
      const all = document.createRange();
      all.selectNodeContents(view);
      select(all);
      // From 100 characters into the first row to 100 into the third.
      const rows = [...view.querySelectorAll('div:not(:has(div))')].slice(0, 3).map((b) => b.firstChild);
      const part = document.createRange();
      part.setStart(rows[0], 100);
      part.setEnd(rows[2], 100);
      select(part);
      const hash = async (s) => Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256',
        Uint8Array.from(s, (c) => c.charCodeAt(0)))), (b) => b.toString(16).padStart(2, '0')).join('');
      return {all: await hash(copied[0]), allLength: copied[0].length, part: copied[1],
              rowLengths: rows.map((r) => r.data.length)};
    });
    assert.deepEqual(copies.rowLengths, [1024, 1024, 1024], 'the line is shown in rows');
    assert.equal(copies.allLength, text.length);
    assert.equal(copies.all, sha256(Buffer.from(text, 'latin1')));
    assert.equal(copies.part, text.slice(100, 2048 + 100));
  });

  it('makes no request but for the page itself, and breaks none of its own rules', async () => {
    if (shotPath) {
      await t.page.setViewport({width: 640, height: 420});
      await setBox(t.page, '#line-numbers', true);
      await drop(t, [pathOf('DEMO.S')]);
      assert.deepEqual(await viewText(t.page), expectedView(expected['DEMO.S'].numbers));
      await t.page.screenshot({path: shotPath});
    }
    const outside = t.requests.filter((url) => !url.startsWith('file:') && !url.startsWith('blob:'));
    assert.deepEqual(outside, []);
    assert.deepEqual(t.requests.filter((url) => url.startsWith('file:')), [pathToFileURL(pagePath).href]);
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
    const url = `http://127.0.0.1:${server.address().port}/z80recode.html#scalar`;
    t = await openPage(chromium.browser, url, downloadDir);
  });
  after(() => server?.close());

  it('shows every file as z80recode-cli writes it', async () => {
    assert.equal(await t.page.evaluate(() => document.documentElement.dataset.kernel), 'scalar');
    for (const name of ['DEMO.S', 'ORDINARY.S', 'EVERYBYTE.S', 'CUTSHORT.S', 'CUTINNUMBER.S', 'EMPTY.S', 'ONELINE.S']) {
      for (const numbers of [false, true]) {
        await setBox(t.page, '#line-numbers', numbers);
        await drop(t, [pathOf(name)]);
        assert.deepEqual(await viewText(t.page), expectedView(expected[name][numbers ? 'numbers' : 'plain']), name);
      }
    }
  });

  it('asks the server for the page alone', async () => {
    assert.deepEqual(served, ['/z80recode.html']);
    assert.deepEqual(t.requests.filter((url) => !url.startsWith('blob:')), [t.page.url().split('#')[0]]);
    assert.deepEqual(t.errors, []);
  });
});
