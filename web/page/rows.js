// Rows of the view, shared by the page and its worker. As in the Linux window, a line
// longer than kRowChars characters is shown in rows of kRowChars, one under the other.
// A unit of text (decoded bytes, with lines ended by CR LF, or a string of edits, ended
// by LF) always begins a row; from any row start the next one is found without knowing
// the column, since the rows of a line start at multiples of kRowChars from its start.
'use strict';

const kRowChars = 1024;
const kMarkRows = 64;  // every 64th row start of a unit is kept, so any row is found quickly

// The start of the row after the one that starts at start, in unit[0, end): end if the
// unit ends first.
function nextRowStart(unit, start, end) {
  const stop = Math.min(end, start + kRowChars + 2);
  let at;
  let lineEnd = 0;  // characters of the line end before the LF (CR) that are not shown
  if (typeof unit === 'string') {
    at = unit.indexOf('\n', start);
    if (at >= stop) at = -1;
  } else {
    at = unit.subarray(start, stop).indexOf(10);
    if (at >= 0) at += start;
    if (at > start && unit[at - 1] === 13) lineEnd = 1;
  }
  if (at < 0) return stop - start > kRowChars ? start + kRowChars : end;
  return at - lineEnd - start > kRowChars ? start + kRowChars : at + 1;
}

// The rows that start in unit[0, end) and every kMarkRows-th of their starts. With
// complete, a row that runs to end without its LF is left out (its end is still to come)
// and upTo says where the rows counted end.
function countRows(unit, end, complete = true) {
  const marks = [];
  let rows = 0;
  let start = 0;
  while (start < end) {
    const next = nextRowStart(unit, start, end);
    const ended = next < end || (typeof unit === 'string' ? unit[end - 1] === '\n' : unit[end - 1] === 10);
    if (next === end && !complete && !ended) break;
    if (rows % kMarkRows === 0) marks.push(start);
    ++rows;
    start = next;
  }
  return {rows, marks: Uint32Array.from(marks), upTo: start};
}
