#pragma once

#include <windows.h>

// Tab and Shift+Tab between the controls of a window, handled by the program itself
// (there is no dialog manager): the focus runs through the controls that are enabled,
// visible and tab stops, in stacking order, round and round. In an editable rich edit
// control a plain Tab is text: it is left to the control, which inserts a tab.

namespace z80::win32 {

// Handles message if it is a Tab key press meant for window or one of its controls;
// true when the message has been dealt with and must not be dispatched.
bool handleTabKey(HWND window, const MSG& message);

}  // namespace z80::win32
