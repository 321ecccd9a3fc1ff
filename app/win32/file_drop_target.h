#pragma once

#include <windows.h>

#include <ole2.h>

// SourceView's drop handler: the one object of the program with an interface of its
// own. It accepts one clipboard format with a set of allowed actions, answers every
// accepted drag with copy, and on a drop queues FilesDropped with a private copy of the
// dropped block; the event loop does the rest.

namespace z80::win32 {

// Registers a new handler for window with OLE, in place of any drop target the window
// registered itself (the rich edit control does, for dragged text). False when OLE
// refuses; the window then takes no drops.
bool registerFileDrop(HWND window, CLIPFORMAT format, DWORD actions);

// Moves from's registration, handler and all, to window to; nothing when from has none.
void moveFileDrop(HWND from, HWND to);

// Revokes every registration made by registerFileDrop. Must run before OLE is shut down.
void revokeFileDrops();

// The handler registered for window, or null; for tests, which drive it directly.
IDropTarget* fileDropTargetOf(HWND window);

}  // namespace z80::win32
