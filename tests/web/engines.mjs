// The three engines the page is tested in, behind one small interface, so that one table
// of cases runs in each: Debian's Chromium and Firefox ESR through puppeteer-core (the
// DevTools protocol, WebDriver BiDi), WebKitGTK through its WebDriver and selenium.
//   engine = await launch('chromium' | 'firefox' | 'webkit', downloadDir)
//   tab = await engine.open(url); tab.evaluate(fn, ...args); tab.dropFiles(paths) ...
// Where an engine cannot take a step for real, the tab says how it took it instead
// (tab.dropKind), and the cases print it.
import {spawn} from 'node:child_process';
import {existsSync, mkdtempSync, readdirSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import puppeteer from 'puppeteer-core';
import wd from 'selenium-webdriver';
import remote from 'selenium-webdriver/remote/index.js';
import {centreOf, dragAndDrop, launchChromium, openPage} from './chromium.mjs';

export const kEngines = (process.env.Z80_ENGINES || 'chromium,firefox,webkit').split(',');
const kFirefox = process.env.Z80_FIREFOX || '/usr/bin/firefox-esr';
const kWebKitDriver = process.env.Z80_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
const kMiniBrowser = process.env.Z80_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// Whether an engine is installed here; a missing one fails its cases, never skips them.
export function missing(name) {
  const needs = {chromium: [process.env.Z80_CHROMIUM || '/usr/bin/chromium'], firefox: [kFirefox],
    webkit: [kWebKitDriver, kMiniBrowser]}[name];
  return needs.find((path) => !existsSync(path));
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Files the downloads dir holds whole (no browser's partial file beside them).
function completedIn(dir) {
  const names = readdirSync(dir);
  return names.filter((n) => !n.endsWith('.part') && !n.endsWith('.crdownload') && !n.startsWith('.') &&
                             !names.includes(`${n}.part`) && !names.includes(`${n}.download`) &&
                             !n.endsWith('.download') && !n.startsWith('Unconfirmed'));
}

// In the page: a file input of the test's own, which the driver fills with real files,
// and a drop of its files built from them (a DataTransfer), where no real drag exists.
function addTestInput() {
  if (document.getElementById('test-files')) return;
  const input = document.createElement('input');
  input.type = 'file';
  input.id = 'test-files';
  input.multiple = true;
  input.style.cssText = 'position:fixed;right:0;bottom:0;width:80px;height:20px;opacity:0.01';
  document.body.append(input);
}
function syntheticDrop(selector, how) {
  const target = document.querySelector(selector);
  const box = target.getBoundingClientRect();
  const at = {clientX: box.x + box.width / 2, clientY: box.y + box.height / 2, bubbles: true, cancelable: true};
  const files = document.getElementById('test-files').files;
  if (how === 'input') {  // through the page's own file input, as Choose file does
    const transfer = new DataTransfer();
    for (const file of files) transfer.items.add(file);
    const chooser = document.getElementById('chooser');
    chooser.files = transfer.files;
    chooser.dispatchEvent(new Event('change', {bubbles: true}));
    return;
  }
  const transfer = new DataTransfer();
  for (const file of files) transfer.items.add(file);
  const hit = document.elementFromPoint(at.clientX, at.clientY) || target;
  for (const type of ['dragenter', 'dragover', 'drop']) hit.dispatchEvent(new DragEvent(type, {...at, dataTransfer: transfer}));
}

// ---- Chromium ---------------------------------------------------------------------------

async function launchChromiumEngine(downloadDir) {
  const {browser, close} = await launchChromium();
  // The test reads back what the page put on the clipboard.
  await (await browser.target().createCDPSession()).send('Browser.grantPermissions',
    {permissions: ['clipboardReadWrite', 'clipboardSanitizedWrite']});
  return {
    name: 'chromium', close,
    async open(url) {
      const t = await openPage(browser, url, downloadDir);
      return puppeteerTab(t.page, {
        dropKind: 'a real drag (DevTools Input.dispatchDragEvent)',
        requests: t.requests, errors: t.errors,
        async dropFiles(paths, {at = '#source-view', mask = 1} = {}) {
          await dragAndDrop(t.cdp, await centreOf(t.page, at), {files: paths}, {mask});
        },
        async dragText(text, at) {
          await dragAndDrop(t.cdp, await centreOf(t.page, at), {items: [{mimeType: 'text/plain', data: text}]});
        },
        async chooseFile(path) {
          const [chooser] = await Promise.all([t.page.waitForFileChooser(), t.page.click('#choose')]);
          await chooser.accept([path]);
        },
        downloads: () => completedIn(downloadDir),
        async click(selector) {  // a real click, through the DevTools input events
          const box = await centreOf(t.page, selector);
          for (const type of ['mousePressed', 'mouseReleased'])
            await t.cdp.send('Input.dispatchMouseEvent', {type, ...box, button: 'left', clickCount: 1});
        },
      });
    },
  };
}

// ---- Firefox ----------------------------------------------------------------------------

async function launchFirefoxEngine(downloadDir) {
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: kFirefox, headless: true, protocolTimeout: 240_000,
    defaultViewport: {width: 900, height: 600},
    extraPrefsFirefox: {
      'browser.download.folderList': 2, 'browser.download.dir': downloadDir,
      'browser.download.useDownloadDir': true, 'browser.download.always_ask_before_handling_new_types': false,
      'browser.download.alwaysOpenPanel': false, 'browser.download.start_downloads_in_tmp_dir': false,
      'browser.helperApps.neverAsk.saveToDisk': 'application/octet-stream',
    },
  });
  return {
    name: 'firefox', close: () => browser.close(),
    async open(url) {
      const page = await browser.newPage();
      const requests = [], errors = [];
      page.on('request', (request) => requests.push(request.url()));
      page.on('pageerror', (error) => errors.push(String(error)));
      page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
      await page.goto(url, {waitUntil: 'load'});
      await page.evaluate(addTestInput);
      const setFiles = async (paths) => (await page.$('#test-files')).uploadFile(...paths);
      return puppeteerTab(page, {
        dropKind: "the page's file input, filled with real files through WebDriver BiDi: puppeteer has " +
                  'no drag from outside Firefox, and a constructed DataTransfer allows no effect',
        requests, errors,
        async dropFiles(paths, {at = '#source-view', mask = 1} = {}) {
          if (mask !== 1 || at !== '#source-view') return false;
          await setFiles(paths);
          await page.evaluate(syntheticDrop, at, 'input');
        },
        dragText: async () => false,
        async chooseFile(path) {
          await (await page.$('#chooser')).uploadFile(path);
        },
        downloads: () => completedIn(downloadDir),
        click: (selector) => page.click(selector),
      });
    },
  };
}

function puppeteerTab(page, extra) {
  return {
    page,
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    async key(...keys) {  // a chord: modifiers first
      for (const k of keys.slice(0, -1)) await page.keyboard.down(k);
      await page.keyboard.press(keys.at(-1));
      for (const k of keys.slice(0, -1).reverse()) await page.keyboard.up(k);
    },
    type: (text) => page.keyboard.type(text),
    async shiftClickAt(x, y) {
      await page.keyboard.down('Shift');
      await page.mouse.click(x, y);
      await page.keyboard.up('Shift');
    },
    screenshot: (path) => page.screenshot({path}),
    setViewport: (width, height) => page.setViewport({width, height}),
    url: () => page.url(),
    ...extra,
  };
}

// ---- WebKitGTK --------------------------------------------------------------------------

// WebKitWebDriver drives the MiniBrowser, which needs a display: an Xvfb of its own.
async function startXvfb() {
  for (let display = 90 + Math.floor(Math.random() * 100); ; ++display) {
    if (existsSync(`/tmp/.X11-unix/X${display}`) || existsSync(`/tmp/.X${display}-lock`)) continue;
    const xvfb = spawn('Xvfb', [`:${display}`, '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], {stdio: 'ignore'});
    for (let i = 0; i < 50 && !existsSync(`/tmp/.X11-unix/X${display}`); ++i) await sleep(100);
    return {display: `:${display}`, stop: () => xvfb.kill()};
  }
}

async function launchWebKitEngine(downloadDir) {
  const xvfb = process.env.DISPLAY ? null : await startXvfb();
  // Its downloads go to the home folder: a fresh one, the downloads dir itself.
  const home = downloadDir;
  const port = 20000 + Math.floor(Math.random() * 20000);
  const service = new remote.DriverService(kWebKitDriver, {
    port, args: [`--port=${port}`, '--host=127.0.0.1'], loopback: true, hostname: '127.0.0.1',
    env: {...process.env, HOME: home, XDG_DOWNLOAD_DIR: downloadDir, ...(xvfb ? {DISPLAY: xvfb.display} : {}),
          GDK_BACKEND: 'x11', LIBGL_ALWAYS_SOFTWARE: '1'},
  });
  const server = await service.start();
  const caps = new wd.Capabilities({browserName: 'MiniBrowser',
    'webkitgtk:browserOptions': {binary: kMiniBrowser, args: ['--automation', '--javascript-can-access-clipboard=true']}});
  const driver = await new wd.Builder().usingServer(server).withCapabilities(caps).build();
  await driver.manage().setTimeouts({script: 240_000});
  await driver.manage().window().setRect({width: 900, height: 700});
  const close = async () => {
    await driver.quit().catch(() => {});
    await service.kill();
    xvfb?.stop();
  };
  return {
    name: 'webkit', close,
    async open(url) {
      const evaluate = async (fn, ...args) => {
        const result = await driver.executeAsyncScript(`
          const done = arguments[arguments.length - 1];
          Promise.resolve().then(() => (${fn})(...arguments[0])).then(
            (value) => done({value}), (error) => done({error: String(error && error.stack || error)}));`, args);
        if (result.error) throw new Error(result.error);
        return result.value;
      };
      const load = async () => {
        await driver.get(url);
        await evaluate(() => {
          window.testErrors = [];
          addEventListener('error', (e) => window.testErrors.push(String(e.message)));
          addEventListener('securitypolicyviolation', (e) => window.testErrors.push(`CSP: ${e.blockedURI}`));
        });
        await evaluate(addTestInput);
      };
      await load();
      // The driver may answer before the input holds the files, and a drop of none would be
      // ignored by the page: the input is checked, and filled again if it stays empty.
      const held = () => evaluate(() => document.getElementById('test-files').files.length);
      const setFiles = async (paths) => {
        for (let attempt = 1; attempt <= 3; ++attempt) {
          await evaluate(() => { document.getElementById('test-files').value = ''; });
          await driver.findElement(wd.By.css('#test-files')).sendKeys(paths.join('\n'));
          for (const start = Date.now(); Date.now() - start < 10_000; await sleep(20))
            if (await held() === paths.length) return;
          console.error(`# webkit: the file input did not hold ${paths.join(', ')} after attempt ${attempt}`);
        }
        throw new Error(`the file input never held ${paths.join(', ')}`);
      };
      const errors = [];
      return {
        dropKind: "the page's file input, filled with real files through WebDriver: WebKitWebDriver " +
                  'has no drag from outside, and a constructed DataTransfer allows no effect',
        requests: null,  // not observable here: the CSP's report and the server's log stand in
        get errors() { return errors; },
        async takeErrors() { errors.push(...await evaluate(() => window.testErrors)); },
        // The MiniBrowser shows a bar 50 px tall for each download, above the page, until
        // the page is left with a window too low to show it: then the page is opened
        // afresh in a new window (a case that needs the text on show drops it itself).
        async tidy() {
          if (await evaluate(() => innerHeight) >= 500) return;
          await this.takeErrors();
          const old = await driver.getWindowHandle();
          await driver.switchTo().newWindow('window');
          const fresh = await driver.getWindowHandle();
          await driver.switchTo().window(old);
          await driver.close();
          await driver.switchTo().window(fresh);
          await driver.manage().window().setRect({width: 900, height: 700});
          await load();
        },
        evaluate,
        async dropFiles(paths, {at = '#source-view', mask = 1} = {}) {
          if (mask !== 1 || at !== '#source-view') return false;
          await setFiles(paths);
          await evaluate(syntheticDrop, at, 'input');
        },
        dragText: async () => false,
        async chooseFile(path) {
          await setFiles([path]);
          await evaluate(syntheticDrop, '#source-view', 'input');
        },
        downloads: () => completedIn(downloadDir),
        click: (selector) => driver.findElement(wd.By.css(selector)).click(),
        async key(...keys) {
          const map = {Control: wd.Key.CONTROL, End: wd.Key.END, Home: wd.Key.HOME, Shift: wd.Key.SHIFT,
            PageDown: wd.Key.PAGE_DOWN, PageUp: wd.Key.PAGE_UP, Delete: wd.Key.DELETE, Enter: wd.Key.ENTER,
            Backspace: wd.Key.BACK_SPACE, Escape: wd.Key.ESCAPE, ArrowDown: wd.Key.ARROW_DOWN, ArrowUp: wd.Key.ARROW_UP,
            Tab: wd.Key.TAB};
          const codes = keys.map((k) => map[k] || k);
          let actions = driver.actions();
          for (const k of codes.slice(0, -1)) actions = actions.keyDown(k);
          actions = actions.keyDown(codes.at(-1)).keyUp(codes.at(-1));
          for (const k of codes.slice(0, -1).reverse()) actions = actions.keyUp(k);
          await actions.perform();
        },
        type: (text) => driver.actions().sendKeys(text).perform(),
        shiftClickAt: (x, y) => driver.actions().keyDown(wd.Key.SHIFT)
          .move({x: Math.round(x), y: Math.round(y), origin: wd.Origin.VIEWPORT}).press().release()
          .keyUp(wd.Key.SHIFT).perform(),
        async screenshot(path) { writeFileSync(path, await driver.takeScreenshot(), 'base64'); },
        async setViewport(width, height) { await driver.manage().window().setRect({width, height: height + 100}); },
        url: () => driver.getCurrentUrl(),
      };
    },
  };
}

// In the page: its event loop watched, the worst gap between two turns of a 5 ms timer
// and how many were over 60 ms; then what was seen, the watch ended.
export function watchEventLoop() {
  window.gaps = {worst: 0, over: 0, last: performance.now()};
  window.gapTimer = setInterval(() => {
    const now = performance.now();
    window.gaps.worst = Math.max(window.gaps.worst, now - window.gaps.last);
    if (now - window.gaps.last > 60) ++window.gaps.over;
    window.gaps.last = now;
  }, 5);
}
export function eventLoopGaps() {
  clearInterval(window.gapTimer);
  return window.gaps;
}

export async function launch(name, downloadDir) {
  if (name === 'chromium') return launchChromiumEngine(downloadDir);
  if (name === 'firefox') return launchFirefoxEngine(downloadDir);
  if (name === 'webkit') return launchWebKitEngine(downloadDir);
  throw new Error(`no engine ${name}`);
}
export const freshDir = (prefix) => mkdtempSync(join(tmpdir(), prefix));
export const removeDir = (dir) => rmSync(dir, {recursive: true, force: true});
