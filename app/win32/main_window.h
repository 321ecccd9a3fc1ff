#pragma once

#include <windows.h>

// MainWindow and its three controls. A control's number is also its child-window
// identifier.

namespace z80::win32 {

constexpr const wchar_t* kMainWindowClass = L"Z80RecodeMainWindow";
constexpr DWORD kMainWindowStyle = WS_CAPTION | WS_SYSMENU;
constexpr DWORD kBoxStyle =
    WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTOCHECKBOX | BS_CENTER;

// Opens the window, centred on the primary screen and activated, then creates
// SourceView (after its hidden label), LineNumbersBox and AutoSaveBox in that (Tab) order.
void openMainWindow();

// MainWindow for number 0, the control with that number, or null.
HWND windowOf(int controlNumber);

// Destroys MainWindow with its controls.
void closeMainWindow();

}  // namespace z80::win32
