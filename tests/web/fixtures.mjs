// Tokenised sources for the page's tests and benchmark, made here (no sample files).
// A record: line number (16-bit little-endian), body bytes, 0; line number FFFF ends it.
export function record(number, body) {
  return Buffer.concat([Buffer.from([number & 0xff, (number >> 8) & 0xff]), Buffer.from(body), Buffer.from([0])]);
}
export const kEnd = Buffer.from([0xff, 0xff]);

// A small seeded generator, so that every run makes the same files.
function mulberry32(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const ascii = (s) => [...Buffer.from(s, 'latin1')];

// Short lines of labels, mnemonics (tokens), operands and comments, as real listings.
export function ordinarySource(lines, seed = 7) {
  const random = mulberry32(seed);
  const pick = (n) => Math.floor(random() * n);
  const labels = ['START', 'LOOP', 'NEXT', 'DRAW', 'WAIT', 'SPRITE'];
  const parts = [];
  for (let i = 0, number = 10; i < lines; ++i, number = number >= 30000 ? 10 : number + 10) {
    const body = [];
    if (pick(6) === 0) body.push(...ascii(labels[pick(6)] + pick(9)));
    body.push(0x0a, 0x80 + pick(102), 0x80 + pick(8) * 3);
    if (pick(2)) body.push(...ascii(`,${pick(2) ? '#' + pick(256).toString(16).toUpperCase() : '(HL)'}`));
    if (pick(5) === 0) body.push(0x0a, ...ascii('; count down <b>&amp;</b>'));
    parts.push(record(number, body));
  }
  return Buffer.concat(parts);
}

// Every byte value in a body, and line numbers at the edges of their range.
export function everyByteSource() {
  const all = [];
  for (let b = 1; b < 256; ++b) all.push(b);
  return Buffer.concat([
    record(0, all), record(1, [0x80, 0x0a, 0xe5, 0xe6, 0xff, 0x1f, 0x7f]), record(0x7fff, ascii('A')),
    record(0x8000, [0x81]), record(0xfffe, [0x20]), record(256, []), kEnd,
    Buffer.from([1, 0, 0x41, 0]),  // after the end marker: never looked at
  ]);
}

// One record of size bytes: plain text with a token now and then.
export function oneLineSource(size, seed = 3) {
  const random = mulberry32(seed);
  const body = Buffer.alloc(size);
  for (let i = 0; i < size; ++i) body[i] = random() < 0.2 ? 0x80 + Math.floor(random() * 102) : 0x41 + (i % 26);
  return Buffer.concat([record(100, body), kEnd]);
}

// Realistic lines up to size bytes, without end marker.
export function bigSource(size) {
  const chunk = ordinarySource(40000, 11);
  const parts = [];
  for (let total = 0; total < size; total += chunk.length) parts.push(chunk);
  return Buffer.concat([...parts, kEnd]);
}
