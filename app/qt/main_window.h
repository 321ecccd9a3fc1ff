#pragma once

class QWidget;

// MainWindow and its controls as Qt widgets, for the rest of the Qt toolkit and its tests.

namespace z80::qt {

// Opens the window, centred on the primary screen and activated, with SourceView,
// LineNumbersBox and AutoSaveBox.
void openMainWindow();

// Destroys MainWindow with its controls.
void closeMainWindow();

// The widget of a control number (0 is MainWindow itself); nullptr when the number names
// no control or the window is not open.
QWidget* findControl(int controlNumber);

// Moves the keyboard focus among the window's tab stops the way Tab (forward) and
// Shift+Tab (backward) do, wrapping at either end.
void moveFocus(bool forward);

}  // namespace z80::qt
