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

// A short listing that reads as a real one, for the picture of the page. Words in braces
// are token bytes; the rest stands for itself, "\t" is byte 0A.
const kDemoTokens = {
  A: 0x80, B: 0x86, BC: 0x87, CALL: 0x8a, CP: 0x8c, DE: 0x94, DEC: 0x95, DJNZ: 0x9c, EQU: 0xa0,
  HL: 0xa5, INC: 0xa9, JR: 0xb1, LD: 0xb3, LDIR: 0xb7, NZ: 0xbd, OR: 0xbe, ORG: 0xbf, OUT: 0xc2,
  POP: 0xc8, PUSH: 0xc9, RET: 0xcc, XOR: 0xe3, Z: 0xe4, DB: 0x96,
};
export function demoSource() {
  const lines = [
    '; clear the screen and draw the border', '\t{ORG}#8000', 'SCREEN\t{EQU}#4000',
    'START\t{LD}{HL},SCREEN', '\t{LD}{DE},SCREEN+1', '\t{LD}{BC},6143', '\t{LD}({HL}),0',
    '\t{LDIR}', '\t{LD}{A},1', '\t{OUT}(#FE),{A}', '\t{CALL}DRAW', '\t{RET}', 'DRAW\t{PUSH}{BC}',
    '\t{LD}{B},32', 'LOOP\t{LD}{A},({HL})', '\t{OR}{A}', '\t{JR}{Z},NEXT', '\t{XOR}#FF',
    '\t{LD}({HL}),{A}', 'NEXT\t{INC}{HL}', '\t{DJNZ}LOOP', '\t{POP}{BC}', '\t{DEC}{A}',
    '\t{CP}8', '\t{JR}{NZ},DRAW', '\t{RET}', 'TEXT\t{DB}"HELLO",0',
  ];
  return Buffer.concat([...lines.map((line, i) => {
    const body = [];
    for (const part of line.split(/(\{[A-Z]+\})/)) {
      if (part.startsWith('{')) body.push(kDemoTokens[part.slice(1, -1)]);
      else body.push(...Buffer.from(part.replaceAll('\t', '\n'), 'latin1'));
    }
    return record(10 * (i + 1), body);
  }), kEnd]);
}

// lines short lines of "X", but for word alone on line at (counted from 1).
export function farWordSource(lines, at, word) {
  const plain = record(10, Buffer.from('X', 'latin1'));
  const parts = new Array(lines).fill(plain);
  parts[at - 1] = record(10, Buffer.from(word, 'latin1'));
  return Buffer.concat([...parts, kEnd]);
}
