/*
 * Moves the keyboard focus for a Tab press before the message is translated or dispatched.
 * handleTabKey turns away messages that are not its own, lists the window's tab stops afresh,
 * finds the one with the focus and focuses its successor. Nothing is kept between calls, so a
 * disabled, hidden or replaced control needs no bookkeeping here.
 */
#include "app/win32/tab_navigation.h"

#include <vector>

#include <richedit.h>

#include "app/focus_order.h"
#include "app/win32/source_view.h"

namespace z80::win32 {
namespace {

std::vector<HWND> tabStops(HWND window) {
    std::vector<HWND> stops;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
        if ((style & WS_TABSTOP) != 0 && IsWindowEnabled(child) && IsWindowVisible(child))
            stops.push_back(child);
    }
    return stops;
}

bool isEditableRichEdit(HWND control) {
    char name[32] = {};
    GetClassNameA(control, name, sizeof name);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
    return isRichEditClass(name) && (style & ES_READONLY) == 0;
}

bool keyDown(int key) {
    // The high bit means down as of the last message retrieved, so a modifier released since still
    // counts for this press.
    return (GetKeyState(key) & 0x8000) != 0;
}

}  // namespace

bool handleTabKey(HWND window, const MSG& message) {
    if (window == nullptr || message.message != WM_KEYDOWN || message.wParam != VK_TAB)
        return false;
    if (message.hwnd != window && !IsChild(window, message.hwnd)) return false;

    const bool shift = keyDown(VK_SHIFT), control = keyDown(VK_CONTROL), alt = keyDown(VK_MENU);
    const HWND focus = GetFocus();
    const bool focusInWindow = focus != nullptr && IsChild(window, focus);
    // With Shift, Ctrl or Alt held, Tab leaves even an editable control; Ctrl+Tab goes forwards.
    if (!shift && !control && !alt && focusInWindow && isEditableRichEdit(focus)) return false;

    const std::vector<HWND> stops = tabStops(window);
    // Still true: the key is swallowed although the focus stays put.
    if (stops.empty()) return true;
    // The control holding the focus (or holding the child that does).
    std::size_t at = focus::kNone;
    // Without a match, at stays kNone.
    for (std::size_t i = 0; i < stops.size(); ++i)
        if (focusInWindow && (stops[i] == focus || IsChild(stops[i], focus))) at = i;
    const std::size_t next = focus::nextTabStop(stops.size(), at, !shift);
    SetFocus(stops[next]);
    return true;
}

}  // namespace z80::win32
