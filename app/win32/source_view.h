#pragma once

#include <windows.h>

#include <string>

// SourceView: the rich edit control that shows the decoded text, in its ANSI variant so
// that the text's bytes are shown in the ANSI code page as they are.

namespace z80::win32 {

// Creates the control as a child of parent with the given identifier and rectangle;
// null when no rich edit library can be loaded.
HWND createSourceView(HWND parent, int id, RECT bounds);

// The window class in use ("RichEdit20A", or "RichEdit" from the older library); empty
// before the first control is created or when neither library loads.
const char* sourceViewClassName();

// Whether name is the class of a rich edit control of either library, ANSI or wide.
bool isRichEditClass(const char* name);

// Replaces the whole text; the view then shows the start of it, fully left, with the
// caret at its beginning. A view that held text is replaced by a new control, in its
// place and with its settings; the view now in use comes back. Beyond its first piece
// the text follows in steps (source_view_fill.h).
HWND replaceSourceViewText(HWND view, std::string text);

// A new, empty control in view's place: same parent, number, rectangle, settings,
// stacking order, focus and drop registration. view itself is destroyed. When no new
// control can be made, view stays and comes back.
HWND renewSourceView(HWND view);

// Whether the desktop's visual styles apply to this program: the theme service is there
// and themes it, and version 6 of the common controls is in use. SourceView then draws
// the theme's text-field frame itself instead of the classic sunken edge.
bool visualStylesOn();

}  // namespace z80::win32
