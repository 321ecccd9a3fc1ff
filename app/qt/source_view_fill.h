#pragma once

#include <string>

class QPlainTextEdit;

// Puts a text into SourceView in steps of the same bounded size, laid out in blocks as
// line_blocks.h tells: the first step at once, enough to fill the view, the rest while
// the event loop runs, the window answering between the steps.

namespace z80::qt {

// Replaces the view's whole text with the 8-bit text, shown through Latin-1; what the
// first step leaves follows in steps.
void fillSourceView(QPlainTextEdit& view, std::string text);

// True while parts of the last text are still to come.
bool sourceViewFilling(const QPlainTextEdit& view);

}  // namespace z80::qt
