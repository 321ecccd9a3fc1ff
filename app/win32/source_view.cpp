#include "app/win32/source_view.h"

#include <commctrl.h>
#include <richedit.h>
#include <shlwapi.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <cstring>
#include <utility>

#include "app/win32/file_drop_target.h"
#include "app/win32/source_view_fill.h"
#include "app/window_layout.h"

namespace z80::win32 {
namespace {

constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP |
                         ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL |
                         ES_WANTRETURN;

// The rich edit libraries, the first that loads serving, and the classes each registers:
// this program makes the ANSI one; the older library has one class for both.
struct RichEditLibrary {
    const wchar_t* file;
    const char* ansiClass;
    const char* wideClass;
};
constexpr RichEditLibrary kRichEditLibraries[] = {
    {L"RICHED20.DLL", "RichEdit20A", "RichEdit20W"},
    {L"RICHED32.DLL", "RichEdit", "RichEdit"},
};

const char* className = "";

// The library is loaded once per process, when the first control is made, and stays.
const char* loadRichEditLibrary() {
    static const char* const loaded = [] {
        for (const RichEditLibrary& library : kRichEditLibraries)
            if (LoadLibraryW(library.file) != nullptr) return library.ansiClass;
        return "";
    }();
    return loaded;
}

bool commonControlsVersion6() {
    const HMODULE library = GetModuleHandleW(L"comctl32.dll");
    if (library == nullptr) return false;
    // Through void (*)(): the one function type that any other may be cast from.
    const auto getVersion = reinterpret_cast<DLLGETVERSIONPROC>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "DllGetVersion")));
    if (getVersion == nullptr) return false;
    DLLVERSIONINFO info{};
    info.cbSize = sizeof info;
    return SUCCEEDED(getVersion(&info)) && info.dwMajorVersion >= 6;
}

// The themed frame: the control's non-client area is the theme's "edit" border, and its
// text is inset by the border's content margins plus one pixel.
constexpr UINT_PTR kThemedFrame = 1;

RECT contentOf(HTHEME theme, HDC dc, const RECT& outer) {
    RECT content = outer;
    GetThemeBackgroundContentRect(theme, dc, EP_EDITTEXT, ETS_NORMAL, &outer, &content);
    InflateRect(&content, -1, -1);
    return content;
}

LRESULT CALLBACK themedFrameProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                 DWORD_PTR) {
    switch (message) {
        case WM_NCCALCSIZE: {
            // Scroll bars are placed by the default handling; the frame goes around them.
            auto* rect = reinterpret_cast<RECT*>(lParam);
            const RECT outer = rect[0];
            if (HTHEME theme = OpenThemeData(view, L"edit")) {
                const HDC dc = GetDC(view);
                const RECT content = contentOf(theme, dc, outer);
                ReleaseDC(view, dc);
                CloseThemeData(theme);
                rect[0] = content;
                return DefSubclassProc(view, message, wParam, lParam);
            }
            break;
        }
        case WM_NCPAINT: {
            const LRESULT result = DefSubclassProc(view, message, wParam, lParam);
            if (HTHEME theme = OpenThemeData(view, L"edit")) {
                const HDC dc = GetWindowDC(view);
                RECT outer;
                GetWindowRect(view, &outer);
                OffsetRect(&outer, -outer.left, -outer.top);
                const RECT content = contentOf(theme, dc, outer);
                ExcludeClipRect(dc, content.left, content.top, content.right, content.bottom);
                DrawThemeBackground(theme, dc, EP_EDITTEXT, ETS_NORMAL, &outer, nullptr);
                ReleaseDC(view, dc);
                CloseThemeData(theme);
            }
            return result;
        }
        case WM_THEMECHANGED:
            SetWindowPos(view, nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
            break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(view, themedFrameProc, kThemedFrame);
            break;
    }
    return DefSubclassProc(view, message, wParam, lParam);
}

// Lines are not wrapped to the view, but one of more than about layout::kRowChars
// characters is shown in rows of that width, as in the Linux window: Wine's rich edit takes
// time that grows with the square of a row's length to draw it (seconds for 50 000
// characters). The rows are laid out for the screen; the text itself stays as it is.

void setRowWidth(HWND view) {
    static const HDC screen = CreateICW(L"DISPLAY", nullptr, nullptr, nullptr);  // kept
    if (screen == nullptr) return;
    const HGDIOBJ old = SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, old);
    const int twips =
        MulDiv(layout::kRowChars * metrics.tmAveCharWidth, 1440, GetDeviceCaps(screen, LOGPIXELSX));
    SendMessageA(view, EM_SETTARGETDEVICE, reinterpret_cast<WPARAM>(screen), twips);
}

}  // namespace

bool visualStylesOn() {
    return IsThemeActive() && IsAppThemed() && commonControlsVersion6();
}

bool isRichEditClass(const char* name) {
    for (const RichEditLibrary& library : kRichEditLibraries)
        if (std::strcmp(name, library.ansiClass) == 0 || std::strcmp(name, library.wideClass) == 0)
            return true;
    return false;
}

HWND createSourceView(HWND parent, int id, RECT bounds) {
    className = loadRichEditLibrary();
    if (*className == '\0') return nullptr;
    const bool themed = visualStylesOn();
    const HWND view = CreateWindowExA(
        themed ? 0 : WS_EX_CLIENTEDGE, className, "", kStyle, bounds.left, bounds.top,
        bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (view == nullptr) return nullptr;

    // The largest limit there is. Wine's rich edit ignores 0xFFFFFFFF (it reads it as
    // negative) and would keep its 32767 default; the largest positive value then serves.
    SendMessageA(view, EM_EXLIMITTEXT, 0, static_cast<LPARAM>(0xFFFFFFFFu));
    if (static_cast<DWORD>(SendMessageA(view, EM_GETLIMITTEXT, 0, 0)) != 0xFFFFFFFFu)
        SendMessageA(view, EM_EXLIMITTEXT, 0, 0x7FFFFFFF);
    const LPARAM mask = SendMessageA(view, EM_GETEVENTMASK, 0, 0);
    SendMessageA(view, EM_SETEVENTMASK, 0, mask | ENM_CHANGE);
    SendMessageA(view, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                 TRUE);
    setRowWidth(view);

    if (themed) {
        SetWindowSubclass(view, themedFrameProc, kThemedFrame, 0);
        SetWindowPos(view, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    return view;
}

HWND renewSourceView(HWND view) {
    const HWND parent = GetParent(view);
    RECT bounds;
    GetWindowRect(view, &bounds);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&bounds), 2);
    const HWND fresh = createSourceView(parent, GetDlgCtrlID(view), bounds);
    if (fresh == nullptr) return view;  // the old one stays, text and all
    // In the old one's place in the stacking (and Tab) order, with its focus and its
    // drop registration.
    SetWindowPos(fresh, view, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (GetFocus() == view) SetFocus(fresh);
    moveFileDrop(view, fresh);
    DestroyWindow(view);
    return fresh;
}

const char* sourceViewClassName() {
    return className;
}

HWND replaceSourceViewText(HWND view, std::string text) {
    if (view == nullptr) return nullptr;
    cancelSourceViewFill();
    // Wine's rich edit takes time that grows with the square of the text to delete it
    // (minutes for a few megabytes), but frees a whole control in linear time: a view
    // that holds text gives way to a fresh one.
    if (GetWindowTextLengthA(view) > 0) view = renewSourceView(view);
    // Without a new control the old one is emptied, slow as that may be.
    if (GetWindowTextLengthA(view) > 0) SetWindowTextA(view, "");
    if (text.empty()) return view;
    startSourceViewFill(view, std::move(text));
    // The caret and the scroll position of the start; the steps that follow keep them.
    SendMessageA(view, EM_SETSEL, 0, 0);
    POINT origin{0, 0};
    SendMessageA(view, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&origin));
    return view;
}

}  // namespace z80::win32
