#pragma once

#include <QString>

class QPlainTextEdit;

// Puts a long text into SourceView in steps. Qt's text document takes a few microseconds
// for each line, seconds for a text of a million lines; so the view gets the text's first
// lines at once, enough to fill it, and the rest in steps of some thousand lines while the
// event loop runs, the window answering between the steps.

namespace z80::qt {

// Replaces the view's whole text; lines past the first few thousand follow in steps.
void fillSourceView(QPlainTextEdit& view, const QString& text);

// True while lines of the last text are still to come.
bool sourceViewFilling(const QPlainTextEdit& view);

}  // namespace z80::qt
