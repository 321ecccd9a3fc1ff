// The view: a CodeMirror editor over the decoded text, with its search panel, selection
// to any distance, undo and redo. Its document is the text as decoded (pieces.js); a fill
// appends to it outside the undo history, and each new file starts a state of its own.
import {EditorState, Transaction} from '@codemirror/state';
import {EditorView, ViewPlugin, drawSelection, keymap, placeholder} from '@codemirror/view';
import {defaultKeymap, history, historyKeymap, insertNewline} from '@codemirror/commands';
import {getSearchQuery, search, searchKeymap, searchPanelOpen} from '@codemirror/search';
import {charsText} from './status.js';
import {kStyleNonce} from './style_nonce.js';

// The most characters a copy or a cut puts on the clipboard; beyond it the page refuses
// and says to use Save. Chromium, Firefox and WebKitGTK each took 256 Mi characters whole,
// holding the page about a second (bench/web/web_bench.mjs, docs/web.md); Chromium holds
// no string of 512 Mi characters at all.
export const kCopyLimit = 256 * 2 ** 20;

// The characters a copy of the selection would give (line ends as one each).
export const selectedChars = (state) => state.selection.ranges.reduce((sum, r) => sum + r.to - r.from, 0);

export const copyRefusedText = (chars, limit) => `The selection holds ${charsText(chars)}, more than ` +
  `this browser copies at once (${charsText(limit)}): Save gives the whole text as a file.`;

// A fill's piece, appended: never undone by Undo, which takes back the user's edits only.
export const appendSpec = (state, text) => ({
  changes: {from: state.doc.length, insert: text},
  annotations: Transaction.addToHistory.of(false),
});

// The matches of the search panel's query, counted over the whole text a few
// milliseconds at a time, shown in the panel.
const matchCount = ViewPlugin.fromClass(class {
  constructor(view) {
    this.view = view;
    this.job = null;
    this.query = null;
    this.doc = null;
    this.start();
  }
  update(update) {
    const query = getSearchQuery(update.state);
    if (update.docChanged || !this.query || !query.eq(this.query) ||
        searchPanelOpen(update.startState) !== searchPanelOpen(update.state)) this.start();
  }
  destroy() { clearTimeout(this.job); }
  show(words) {
    const panel = this.view.dom.querySelector('.cm-search');
    if (!panel) return;
    let out = panel.querySelector('.cm-search-count');
    if (!out) {
      out = document.createElement('span');
      out.className = 'cm-search-count';
      out.setAttribute('aria-live', 'polite');
      panel.querySelector('button[name=close]')?.before(out);
    }
    out.textContent = words;
  }
  start() {
    clearTimeout(this.job);
    const state = this.view.state;
    this.query = getSearchQuery(state);
    if (!searchPanelOpen(state)) return;
    if (!this.query.valid) {
      // The panel's element comes after this update: its words wait a turn.
      this.job = setTimeout(() => this.show(''));
      return;
    }
    const cursor = this.query.getCursor(state);
    let count = 0;
    const step = () => {
      const until = performance.now() + 8;
      while (performance.now() < until) {
        for (let i = 0; i < 1000; ++i) {
          if (cursor.next().done) {
            this.show(count === 0 ? 'no match' : `${count.toLocaleString('en')} match${count === 1 ? '' : 'es'}`);
            return;
          }
          ++count;
        }
      }
      this.show(`${count.toLocaleString('en')}…`);
      this.job = setTimeout(step);
    };
    this.job = setTimeout(step);
  }
});

// A browser's own Select all (the context menu's) selects what the editor draws, in
// WebKit: a selection taken from the page, not made by a key or the pointer, that spans
// all that is drawn of a text drawn in part, is taken for the whole text.
const wholeSelectAll = ViewPlugin.fromClass(class {
  update(update) {
    if (!update.selectionSet || update.docChanged) return;
    const tr = update.transactions.at(-1);
    if (!tr || !tr.isUserEvent('select') || tr.isUserEvent('select.pointer') || tr.scrollIntoView) return;
    const {view, state} = update;
    const {from, to} = view.viewport;
    const range = state.selection.main;
    if (state.selection.ranges.length > 1 || (from === 0 && to === state.doc.length)) return;
    if (range.from > from || range.to < to || (range.from === 0 && range.to === state.doc.length)) return;
    setTimeout(() => {
      if (view.state.selection.main.eq(range)) view.dispatch({selection: {anchor: 0, head: view.state.doc.length}});
    });
  }
});

// The view's extensions. copyLimit() is the most characters a copy takes;
// onCopyRefused(chars, limit) says why a copy was refused.
export function viewExtensions({copyLimit, onCopyRefused}) {
  const refuseLongCopy = (view) => {
    const chars = selectedChars(view.state);
    const limit = copyLimit();
    if (chars <= limit) return false;  // CodeMirror copies it
    onCopyRefused(chars, limit);
    return true;
  };
  return [
    EditorState.lineSeparator.of('\n'),  // a CR alone is a character of the text
    EditorState.tabSize.of(8),
    history(),
    drawSelection(),
    search({top: true}),
    matchCount,
    wholeSelectAll,
    // Enter makes a new line and nothing more: the text has no indentation rules.
    keymap.of([{key: 'Enter', run: insertNewline}, ...searchKeymap, ...historyKeymap, ...defaultKeymap]),
    placeholder('Drop a tokenised source file here'),
    EditorView.cspNonce.of(kStyleNonce),  // style_nonce.js says why that is sound
    EditorView.contentAttributes.of({'aria-label': 'Decoded text', spellcheck: 'false', autocapitalize: 'off',
      autocorrect: 'off'}),
    EditorView.domEventHandlers({
      copy: (event, view) => refuseLongCopy(view),
      cut: (event, view) => refuseLongCopy(view),
      // Nothing lands in the text by a drop: a file is the page's (drops.js), text is refused.
      drop: () => true,
    }),
    // The page's own colours, the system's in a light or dark scheme alike.
    EditorView.theme({
      '&': {height: '100%', font: 'inherit'},
      '.cm-scroller': {fontFamily: 'inherit', lineHeight: '1.3'},
      '.cm-content': {padding: '0', caretColor: 'FieldText'},
      '.cm-line': {padding: '0 4px'},
      '.cm-cursor, .cm-dropCursor': {borderLeftColor: 'FieldText'},
      '.cm-selectionBackground, &.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground':
        {background: 'color-mix(in srgb, Highlight 45%, transparent)'},
      '.cm-panels': {backgroundColor: 'Canvas', color: 'CanvasText'},
      '.cm-panels.cm-panels-top': {borderBottom: '1px solid GrayText'},
      '.cm-textfield': {backgroundColor: 'Field', color: 'FieldText'},
      '.cm-button': {backgroundImage: 'none', backgroundColor: 'ButtonFace', color: 'ButtonText',
        border: '1px solid GrayText'},
      '.cm-search-count': {margin: '0 8px', whiteSpace: 'nowrap'},
    }),
  ];
}

export const newState = (doc, extensions) => EditorState.create({doc, extensions});
export const makeView = (parent, state) => new EditorView({state, parent});
