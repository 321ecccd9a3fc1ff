/*
 * Registers the main window's class, opens the window centred on the screen with its controls
 * inside, and answers its messages until it is destroyed. The window procedure does little work
 * itself: close requests, messages posted to it and timers each become an entry in the event
 * queue, for the event loop to act on. One static handle ties the functions together; it is null
 * while no window exists, so lookups by control number then give null. Controls are reached by
 * number, not by stored handle, so one can be replaced while the window is open.
 */
#include "app/win32/main_window.h"

#include "app/win32/queued_events.h"
#include "app/win32/resource_ids.h"
#include "app/win32/source_view.h"
#include "app/win32/source_view_fill.h"
#include "app/window_layout.h"
#include "files/wide_text_win32.h"

namespace z80::win32 {
namespace {

HWND mainWindow = nullptr;
// The number of the control that had the focus when the window was last deactivated
// (SourceView's control may be replaced meanwhile), or 0.
int focusAtDeactivation = 0;

RECT rectOf(const layout::Rect& r) {
    // RECT holds edges, not sizes: x 10 with width 100 gives right 110, the first column outside.
    return RECT{r.x, r.y, r.x + r.width, r.y + r.height};
}

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            // Close box, window menu and Alt+F4 all end up here. The window stays: the
            // event loop ends the program, which destroys it.
            queueAndWake(EventKind::CloseRequested);
            // DefWindowProcW would destroy the window here, so the message must not reach it.
            return 0;
        case kQueueEventMessage:
            queueEvent(static_cast<EventKind>(wParam));
            return 0;
        case WM_TIMER:
            // A timer's number is kEventTimerBase plus the event kind; lower numbers are left to
            // the default handling.
            if (wParam < kEventTimerBase) break;
            KillTimer(window, wParam);  // once, as asked
            queueEvent(static_cast<EventKind>(wParam - kEventTimerBase));
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = GetFocus();
                focusAtDeactivation =
                    focus != nullptr && IsChild(window, focus) ? GetDlgCtrlID(focus) : 0;
                return 0;
            }
            // The hidden label is created without a number, so GetDlgItem finds it for 0; the test
            // against 0 keeps the focus off it.
            if (const HWND focus = GetDlgItem(window, focusAtDeactivation);
                focusAtDeactivation != 0 && focus != nullptr && !IsIconic(window)) {
                SetFocus(focus);
                // The default handling would give the focus to the window itself, taking it from
                // the control just restored.
                return 0;
            }
            break;
        case WM_DESTROY:
            if (window == mainWindow) mainWindow = nullptr;
            focusAtDeactivation = 0;
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool registerMainWindowClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = mainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(Z80_ICON), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
    windowClass.hIconSm = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(Z80_ICON), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // Windows takes a system colour as a class brush only as its index plus one.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1);
    windowClass.lpszClassName = kMainWindowClass;
    // A class left from an earlier window in this process will do, so the window can be opened
    // again.
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void createBox(HWND parent, int number, const layout::Rect& r, const char* text) {
    // For a child window the menu argument carries the control's number, which GetDlgItem looks
    // up.
    const HWND box = CreateWindowExA(0, "Button", text, kBoxStyle, r.x, r.y, r.width, r.height,
                                     parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(number)),
                                     GetModuleHandleW(nullptr), nullptr);
    if (box != nullptr)
        SendMessageA(box, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                     TRUE);
}

// SourceView has no label on screen. MSAA and UI Automation name a control without one by
// the static text just before it in the stacking order, shown or not; this one never is.
void createHiddenLabel(HWND parent, const layout::Rect& r, const char* text) {
    CreateWindowExW(0, L"Static", toWide(text).c_str(), WS_CHILD | SS_LEFT | SS_NOPREFIX, r.x, r.y,
                    r.width, r.height, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

void openMainWindow() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!registerMainWindowClass(instance)) return;

    RECT outer = rectOf(layout::kClientArea);
    AdjustWindowRect(&outer, kMainWindowStyle, FALSE);
    // The adjusted rectangle may start below zero: left -3 and right 403 make a width of 406.
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    mainWindow =
        CreateWindowExW(0, kMainWindowClass, toWide(layout::kCaption).c_str(), kMainWindowStyle, 0,
                        0, width, height, nullptr, nullptr, instance, nullptr);
    if (mainWindow == nullptr) return;

    const layout::Point origin = layout::centredOrigin(
        GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), width, height);
    SetWindowPos(mainWindow, nullptr, origin.x, origin.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Shown before the controls exist: they appear as they are made.
    ShowWindow(mainWindow, SW_SHOWNORMAL);
    UpdateWindow(mainWindow);

    createHiddenLabel(mainWindow, layout::kSourceViewRect, layout::kSourceViewName);
    createSourceView(mainWindow, layout::kSourceView, rectOf(layout::kSourceViewRect));
    createBox(mainWindow, layout::kLineNumbersBox, layout::kLineNumbersBoxRect,
              layout::kLineNumbersText);
    createBox(mainWindow, layout::kAutoSaveBox, layout::kAutoSaveBoxRect, layout::kAutoSaveText);
}

HWND windowOf(int controlNumber) {
    if (mainWindow == nullptr) return nullptr;
    if (controlNumber == layout::kMainWindow) return mainWindow;
    return GetDlgItem(mainWindow, controlNumber);
}

void closeMainWindow() {
    // Comes first, while the control being filled still exists; DestroyWindow takes the child
    // controls with it.
    cancelSourceViewFill();
    if (mainWindow != nullptr) DestroyWindow(mainWindow);
    mainWindow = nullptr;
}

}  // namespace z80::win32
