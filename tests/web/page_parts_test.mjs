// The parts of the page that need no browser, under node's test runner: the text made
// from the decoder's bytes, the status line's words, the names of downloads, which drags
// are taken, and the editor's model as the page changes it (a fill, edits, undo).
//   node --test tests/web/page_parts_test.mjs
import assert from 'node:assert/strict';
import {describe, it} from 'node:test';
import {redo, undo} from '../../web/node_modules/@codemirror/commands/dist/index.js';
import {EditorSelection} from '../../web/node_modules/@codemirror/state/dist/index.js';
import {chooseKernel} from '../../web/page/decode.js';
import {acceptsDrag} from '../../web/page/drops.js';
import {appendSpec, copyRefusedText, newState, selectedChars, viewExtensions}
  from '../../web/page/editor.js';
import {makePieces, textOfBytes} from '../../web/page/pieces.js';
import {downloadLimitFor, downloadName, kNameBytes} from '../../web/page/saving.js';
import {doneText, readFailureText, readingText, savedText, sizeText, tooLargeText} from '../../web/page/status.js';

const bytes = (...values) => Uint8Array.from(values.flat());
const ascii = (s) => [...Buffer.from(s, 'latin1')];

describe('the text of decoded bytes', () => {
  it('is byte b as U+00b, CR LF as LF, a CR alone kept', () => {
    const every = Array.from({length: 255}, (_, i) => i + 1);
    assert.equal(textOfBytes(bytes(every)), String.fromCharCode(...every), 'LF and CR apart: both kept');
    for (const [input, text] of [
      [bytes(ascii('A\r\nB\r\n')), 'A\nB\n'], [bytes(ascii('A\rB')), 'A\rB'], [bytes(ascii('A\r')), 'A\r'],
      [bytes(ascii('\r\r\n')), '\r\n'], [bytes(0xe9, 0x80, 0xff), '\u00e9\u0080\u00ff'], [bytes(), ''],
    ]) assert.equal(textOfBytes(input), text, JSON.stringify(text));
  });

  it('comes in pieces that join to the whole, however the decoder cut its bytes', () => {
    const whole = bytes(ascii('LD A,1\r\n'.repeat(40)), 0xe5, ascii('\r\nX'.repeat(30)), ascii('END'));
    for (const cuts of [[1], [7], [8], [9], [3, 5, 11], [whole.length]]) {
      const pieces = makePieces(16);
      const out = [];
      let at = 0;
      for (let i = 0; at < whole.length; ++i) {
        const size = cuts[i % cuts.length];
        const text = pieces.add(whole.subarray(at, at + size), false);
        if (text !== null) out.push(text);
        at += size;
      }
      const last = pieces.add(bytes(), true);
      if (last !== null) out.push(last);
      assert.equal(out.join(''), textOfBytes(whole), `cut every ${cuts}`);
      assert.ok(out.slice(0, -1).every((text) => !text.endsWith('\r')), 'a CR LF is never split');
      if (cuts[0] < whole.length) assert.ok(out.length > 1, 'sent as it comes');
    }
    assert.equal(makePieces(16).add(bytes(), true), null, 'no text, no piece');
  });
});

describe('the status line', () => {
  it('words a decode, its progress and its size', () => {
    assert.equal(doneText({name: 'A.S', size: 1, lines: 1}), 'A.S: 1 byte, 1 line, done.');
    assert.equal(doneText({name: 'A.S', size: 12345, lines: 0}), 'A.S: 12,345 bytes, 0 lines, done.');
    assert.equal(readingText('A.S', 3e6), 'A.S: 3.0 MB, reading…');
    assert.equal(readingText('A.S', 3e6, 1.5e6), 'A.S: 3.0 MB, reading… 50 %');
    assert.equal(readingText('E.S', 0, 0), 'E.S: 0 bytes, reading… 100 %');
    assert.equal(sizeText(999_999), '999,999 bytes');
    const decode = {name: '.A.S', size: 3, lines: 2, saved: {size: 2_500_000}};
    assert.equal(savedText({...decode, name: 'A.S'}, 'A.S.txt'), 'A.S: 3 bytes, 2 lines, done. Saved A.S.txt.');
    assert.equal(savedText(decode, '_A.S.txt'), '.A.S: 3 bytes, 2 lines, done. Saved as _A.S.txt.');
    assert.equal(tooLargeText(decode, '_A.S.txt', 2e6), '.A.S: 3 bytes, 2 lines, done. _A.S.txt (2.5 MB) is larger ' +
      'than this browser downloads whole (2.0 MB), so it was not saved: use z80recode-cli .A.S.');
  });

  it('says why a read failed, in its own words where the browser says less', () => {
    for (const [failure, words] of [
      [{at: 0, errorName: 'NotReadableError', error: 'The requested file could not be read'},
        'A.S could not be read: this browser may not read it (its permissions, or it is no plain file).'],
      [{at: 1 << 20, errorName: 'NotReadableError', error: 'x'},
        'A.S could not be read to its end: the file changed or became unreadable while it was read.'],
      [{at: 0, errorName: 'NotFoundError', error: 'The object can not be found here.'},
        'A.S could not be read: it was moved or removed.'],
      [{at: 5, errorName: 'NotFoundError', error: 'The object can not be found here.'},
        'A.S could not be read to its end: the file was changed, moved or removed while it was read.'],
      [{at: 0, errorName: 'AbortError', error: 'The operation was aborted. '},
        'A.S could not be read: this browser could not read it.'],
      [{at: 9, errorName: 'Error', error: 'the file changed while it was read'},
        'A.S could not be read to its end: the file changed while it was read.'],
      [{at: 0, errorName: 'Error', error: ' . '}, 'A.S could not be read: this browser could not read it.'],
    ]) assert.equal(readFailureText('A.S', failure), words, JSON.stringify(failure));
  });
});

describe('the download', () => {
  it('is FILE.txt, or a name every engine keeps as it is', () => {
    for (const [name, saved] of [
      ['GAME.S', 'GAME.S.txt'], ['.HIDDEN.S', '_HIDDEN.S.txt'], [' BLANK.S', '_BLANK.S.txt'],
      ['TAB\tNAME.S', 'TAB_NAME.S.txt'], ['a:b*c?"<>|\\d', 'a_b_c______d.txt'], ['..S', '_.S.txt'],
      [`${'L'.repeat(240)}.S`, `${'L'.repeat(kNameBytes - 4)}.txt`],
      [`${'é'.repeat(150)}`, `${'é'.repeat((kNameBytes - 4) / 2)}.txt`],
      [`${'😀'.repeat(60)}`, `${'😀'.repeat(Math.floor((kNameBytes - 4) / 4))}.txt`],
    ]) {
      assert.equal(downloadName(name), saved, JSON.stringify(name.slice(0, 20)));
      assert.ok(Buffer.byteLength(saved) <= kNameBytes);
    }
    assert.ok(kNameBytes <= 210, 'Firefox ESR 140 keeps 210 bytes of a name');
  });

  it('is refused past each engine\'s limit, and so is a copy', () => {
    const agents = {
      chromium: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0.0.0 Safari/537.36',
      firefox: 'Mozilla/5.0 (X11; Linux x86_64; rv:140.0) Gecko/20100101 Firefox/140.0',
      webkit: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15',
    };
    assert.deepEqual(Object.values(agents).map(downloadLimitFor), [448 * 2 ** 20, 2 * 2 ** 30, 2 * 2 ** 30]);
    assert.equal(copyRefusedText(3_000_001, 2_000_000), 'The selection holds 3,000,001 characters, more than ' +
      'this browser copies at once (2,000,000 characters): Save gives the whole text as a file.');
  });
});

describe('drops and the decoder', () => {
  it('takes files from outside the page that may be copied, nothing else', () => {
    for (const [types, effectAllowed, fromPage, taken] of [
      [['Files'], 'copy', false, true], [['Files'], 'all', false, true], [['Files'], 'uninitialized', false, true],
      [['Files'], 'copyMove', false, true], [['Files'], 'copyLink', false, true],
      [['Files'], 'move', false, false], [['Files'], 'link', false, false], [['Files'], 'none', false, false],
      [['text/plain'], 'copy', false, false], [['Files'], 'copy', true, false], [[], 'all', false, false],
    ]) assert.equal(acceptsDrag({types, effectAllowed}, fromPage), taken, `${types} ${effectAllowed} ${fromPage}`);
  });

  it('decodes with SIMD128 where it validates, unless the address asks for the plain module', () => {
    assert.equal(chooseKernel('', () => true), 'simd128');
    assert.equal(chooseKernel('', () => false), 'scalar');
    assert.equal(chooseKernel('#scalar', () => true), 'scalar');
    assert.equal(chooseKernel(''), 'simd128', "this node's WebAssembly has SIMD128");
  });
});

describe("the editor's model", () => {
  const extensions = viewExtensions({copyLimit: () => 10, onCopyRefused() {}});
  const lines = Array.from({length: 200}, (_, i) => `${10 * i + 10}\tLD A,${i}\u00e9`);
  const text = lines.join('\n');
  // A fill as the page makes it: the first piece a new state, the others appended.
  function filled(pieceChars) {
    let state = newState(text.slice(0, pieceChars), extensions);
    for (let at = pieceChars; at < text.length; at += pieceChars)
      state = state.update(appendSpec(state, text.slice(at, at + pieceChars))).state;
    return state;
  }
  const run = (state, command) => {
    let out = state;
    command({state, dispatch: (tr) => { out = tr.state; }});
    return out;
  };
  const edit = (state, change) => state.update({...change, userEvent: 'input'}).state;

  it('holds the text exactly, however it came in pieces, and a fill is no edit to undo', () => {
    for (const size of [1, 7, 1000, text.length]) {
      const state = filled(size);
      assert.equal(state.doc.toString(), text);
      assert.equal(state.doc.lines, 200);
      assert.equal(run(state, undo), state, 'nothing to undo');
    }
    const withCr = newState('A\rB\nC', extensions);
    assert.equal(withCr.doc.lines, 2, 'a CR alone is a character, no line end');
  });

  it('deletes whole lines, undoes three edits one by one and redoes them, exactly', () => {
    let state = filled(500);
    const from = state.doc.line(3).from, to = state.doc.line(40).from;
    state = edit(state, {selection: EditorSelection.single(from, to)});
    assert.equal(selectedChars(state), to - from);
    state = edit(state, {changes: {from, to}});
    const cut = [...lines.slice(0, 2), ...lines.slice(39)].join('\n');
    assert.equal(state.doc.toString(), cut);
    // A typed Enter, then a pasted block.
    state = edit(state, {changes: {from: 0, insert: '\n'}});
    state = state.update({changes: {from: 0, insert: 'A\nB\nC'}, userEvent: 'input.paste'}).state;
    // A piece of a fill appended meanwhile stays when the edits are undone.
    state = state.update(appendSpec(state, '\nMORE')).state;
    assert.equal(state.doc.toString(), `A\nB\nC\n${cut}\nMORE`);
    state = run(run(run(state, undo), undo), undo);
    assert.equal(state.doc.toString(), `${text}\nMORE`);
    assert.equal(run(state, undo), state, 'three edits, three undos');
    state = run(run(run(state, redo), redo), redo);
    assert.equal(state.doc.toString(), `A\nB\nC\n${cut}\nMORE`);
  });
});
