// Debian's Chromium, headless, driven through the DevTools protocol: real drops of real
// files, real clicks, downloads caught and every network request logged.
import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import puppeteer from 'puppeteer-core';

export const kChromium = process.env.Z80_CHROMIUM || '/usr/bin/chromium';

// A fresh profile each time; no sandbox only for root, whom Chromium refuses it to.
export async function launchChromium() {
  const profile = mkdtempSync(join(tmpdir(), 'z80recode-chromium-'));
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--window-size=900,600',
    // Containers often have a small /dev/shm, which Chromium would fill.
    '--disable-dev-shm-usage'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: kChromium, headless: true, userDataDir: profile, args,
    defaultViewport: {width: 900, height: 600}, protocolTimeout: 240_000,
  });
  const close = async () => {
    await browser.close();
    rmSync(profile, {recursive: true, force: true});
  };
  return {browser, close};
}

// A tab on url with its own DevTools session: the requests it makes, its downloads.
export async function openPage(browser, url, downloadDir) {
  const page = await browser.newPage();
  const cdp = await page.createCDPSession();
  const requests = [];
  await cdp.send('Network.enable');
  cdp.on('Network.requestWillBeSent', (event) => requests.push(event.request.url));
  const downloads = [];
  const browserCdp = await browser.target().createCDPSession();
  await browserCdp.send('Browser.setDownloadBehavior',
    {behavior: 'allow', downloadPath: downloadDir, eventsEnabled: true});
  browserCdp.on('Browser.downloadWillBegin', (e) => downloads.push({name: e.suggestedFilename, guid: e.guid}));
  browserCdp.on('Browser.downloadProgress', (e) => {
    const d = downloads.find((x) => x.guid === e.guid);
    if (d) d.state = e.state;
  });
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning') errors.push(message.text());
  });
  await page.goto(url, {waitUntil: 'load'});
  return {page, cdp, requests, downloads, errors};
}

// The centre of the element that selector finds, in the page's coordinates.
export async function centreOf(page, selector) {
  const box = await (await page.$(selector)).boundingBox();
  return {x: box.x + box.width / 2, y: box.y + box.height / 2};
}

// A drag from outside the browser, as a file manager makes it: enter, move, then drop.
// data: {files: [paths]} or {items: [{mimeType, data}]}; mask 1 is copy.
export async function dragAndDrop(cdp, at, data, {mask = 1} = {}) {
  const payload = {items: [], ...data, dragOperationsMask: mask};
  for (const type of ['dragEnter', 'dragOver', 'drop'])
    await cdp.send('Input.dispatchDragEvent', {type, x: at.x, y: at.y, data: payload});
}
