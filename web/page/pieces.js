// The decoded text as the view holds it, made from the decoder's bytes: byte b is the
// character U+00b (bytes 80 to FF as Latin-1, as the Linux window shows them), and the
// CR LF that ends each line is a line feed. Shared by the worker and the page's tests.

// The characters of bytes, CR LF as LF. A CR that ends bytes is kept: the pieces below
// never end in one but at the text's very end.
export function textOfBytes(bytes) {
  let kept = bytes;
  if (bytes.includes(13)) {
    kept = new Uint8Array(bytes.length);
    let n = 0;
    for (let i = 0; i < bytes.length; ++i) {
      if (bytes[i] !== 13 || bytes[i + 1] !== 10) kept[n++] = bytes[i];
    }
    kept = kept.subarray(0, n);
  }
  // String.fromCharCode of byte values makes a string of one byte per character; in
  // steps, since a call takes only so many arguments.
  const parts = [];
  for (let at = 0; at < kept.length; at += 8192)
    parts.push(String.fromCharCode.apply(null, kept.subarray(at, at + 8192)));
  return parts.join('');
}

// Bytes of text gathered until a piece is worth sending (a line may run on into the next
// piece); a CR at the end waits for the next piece, so that a CR LF is never split, and
// the last piece takes whatever is left.
export function makePieces(pieceBytes) {
  let pending = [];
  let size = 0;
  return {
    // The text to send now, or null.
    add(bytes, final) {
      if (bytes.length > 0) {
        pending.push(bytes.slice());
        size += bytes.length;
      }
      if (size === 0 || (size < pieceBytes && !final)) return null;
      const joined = new Uint8Array(size);
      let at = 0;
      for (const part of pending) {
        joined.set(part, at);
        at += part.length;
      }
      const cut = !final && joined[size - 1] === 13 ? size - 1 : size;
      const rest = joined.subarray(cut);
      pending = rest.length > 0 ? [rest] : [];
      size = rest.length;
      return cut > 0 ? textOfBytes(joined.subarray(0, cut)) : null;
    },
  };
}
