// Saving FILE.txt: its name, the largest download each engine takes whole, and the
// download itself.

// Firefox ESR 140 shortens a download's name to 210 bytes (ESR 153 keeps 240, Chromium
// 255 less its ".crdownload"): a name the page makes is at most this long, so that every
// engine keeps it as it is and the status line names the file the browser wrote.
export const kNameBytes = 200;

// The name of the download: FILE.txt, unless a browser would not keep it (a leading dot
// or blank, a control character or a character no file system takes, a name too long):
// then the page picks one it does keep, and says so.
export function downloadName(name, maxBytes = kNameBytes) {
  const stem = name.replace(/[\u0000-\u001f\u007f/\\:*?"<>|]/g, '_').replace(/^[.\s]/, '_');
  const encoder = new TextEncoder();
  const chars = Array.from(stem);
  while (chars.length > 0 && encoder.encode(`${chars.join('')}.txt`).length > maxBytes) chars.pop();
  return `${chars.join('')}.txt`;
}

// The largest FILE.txt the page hands the browser to download; beyond it the page says
// so rather than start a download the browser drops. Measured (see docs/web.md):
// Chromium writes 498 MiB whole and cancels 500 MiB at once with 0 bytes; Firefox and
// WebKitGTK wrote 3 GiB whole, the most tried.
export function downloadLimitFor(agent) {
  if (/Firefox\//.test(agent)) return 2 * 2 ** 30;
  if (/Chrome\//.test(agent)) return 448 * 2 ** 20;
  return 2 * 2 ** 30;
}

// The browser is handed blob as a download named name.
export function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
}
