#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

// Puts a long text into SourceView in steps. Wine's rich edit takes far longer for one
// large insertion than for the same text in pieces (undo records, and work that grows
// faster than the piece), so the text goes in as pieces of a bounded size: the first
// step at once, the others from the event loop while no message waits, the window
// answering between them.

namespace z80::win32 {

// Where the piece of text that starts at `start` ends: after the last line end within
// maxBytes, or, for a longer line, after maxBytes, but never between a CR and its LF.
std::size_t pieceEnd(const std::string& text, std::size_t start, std::size_t maxBytes);

// Fills view, which must be empty, with text: the first step now, the rest through
// continueSourceViewFill. Replaces a fill still under way.
void startSourceViewFill(HWND view, std::string text);

// True while a fill has pieces left.
bool sourceViewFilling();

// Puts the next pieces in, for a few hundredths of a second at most. The caret, the
// selection and the scroll position stay where the user left them.
void continueSourceViewFill();

// Drops the rest of a fill, as when its view goes.
void cancelSourceViewFill();

// Replaces the view's first line (not its line end) with line, whether a fill is under way
// or not; the caret, the selection and the scroll position stay where the user left them.
void replaceFirstLine(HWND view, const std::string& line);

}  // namespace z80::win32
