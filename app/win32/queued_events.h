#pragma once

#include <windows.h>

#include <string>
#include <utility>

#include "app/event_queue.h"

namespace z80::win32 {

// Queues an event from inside a window or drop handler and makes sure the event loop
// sees it at once. Such handlers often run for a message that the system sends rather
// than posts (OLE's calls into a drop target, a close request from another thread);
// GetMessage handles those itself and goes on waiting, so without a posted message of
// its own the queued event would wait for the next unrelated one, a mouse move perhaps.
// A message that queues the event of kind wParam, posted to MainWindow from another thread
// (toolkit::queueEventFromOtherThread). Posted to the window, not the thread, so that a
// modal loop (the window being moved, say) hands it on instead of losing it.
constexpr UINT kQueueEventMessage = WM_APP + 0x40;
// The timer of toolkit::queueEventAfter for an event kind: MainWindow's, with this
// identifier plus the kind, so that it goes with the window.
constexpr UINT_PTR kEventTimerBase = 0x5A80;

inline void queueAndWake(EventKind kind, std::string dropData = {}) {
    queueEvent(kind, std::move(dropData));
    PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
}

}  // namespace z80::win32
