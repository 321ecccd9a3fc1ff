// MainWindow and its controls as the real Win32 controls are made: classes, styles,
// geometry, start state, the text area, keyboard focus.

#include <gtest/gtest.h>

#include <windows.h>

#include <oleacc.h>
#include <richedit.h>

#include <string>

#include "app/event_queue.h"
#include "app/toolkit.h"
#include "app/win32/main_window.h"
#include "app/win32/source_view.h"
#include "app/window_layout.h"
#include "files/wide_text_win32.h"
#include "tests/win32/window_fixture.h"

namespace z80 {
namespace {

using test::WindowTest;

std::string classOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

DWORD styleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
}

DWORD exStyleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
}

RECT rectInClient(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A font as face name and height in points (the rich edit keeps no font handle).
std::string fontOf(HGDIOBJ font) {
    LOGFONTA logical{};
    GetObjectA(font, sizeof logical, &logical);
    const HDC screen = GetDC(nullptr);
    const int height = MulDiv(logical.lfHeight < 0 ? -logical.lfHeight : logical.lfHeight, 72,
                              GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    return std::string(logical.lfFaceName) + " " + std::to_string(height);
}

std::string fontOfRichEdit(HWND view) {
    CHARFORMATA format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_FACE | CFM_SIZE;
    SendMessageA(view, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    return std::string(format.szFaceName) + " " + std::to_string(format.yHeight / 20);
}

SIZE iconSize(HICON icon) {
    ICONINFO info{};
    if (icon == nullptr || !GetIconInfo(icon, &info)) return {0, 0};
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return {bitmap.bmWidth, bitmap.bmHeight};
}

TEST_F(WindowTest, MainWindowClassStyleAndGeometry) {
    const HWND w = window();
    EXPECT_EQ(classOf(w), "Z80RecodeMainWindow");
    wchar_t caption[64] = {};
    GetWindowTextW(w, caption, 64);
    EXPECT_STREQ(caption, L"dragdrop to recode");

    // Caption and window menu only: it can be moved, not resized, minimised or maximised.
    // (The system adds WS_CLIPSIBLINGS to every top-level window.)
    EXPECT_EQ(styleOf(w) & ~DWORD{WS_VISIBLE | WS_CLIPSIBLINGS}, DWORD{WS_CAPTION | WS_SYSMENU});
    EXPECT_EQ(exStyleOf(w) & ~DWORD{WS_EX_WINDOWEDGE}, 0u);  // the edge comes with a caption
    EXPECT_EQ(GetWindow(w, GW_OWNER), nullptr);
    EXPECT_EQ(GetMenu(w), nullptr);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_FALSE(IsIconic(w));
    EXPECT_FALSE(IsZoomed(w));
    EXPECT_EQ(GetActiveWindow(), w);

    RECT client;
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 400);
    EXPECT_EQ(client.bottom, 210);
    RECT outer;
    GetWindowRect(w, &outer);
    const layout::Point centred =
        layout::centredOrigin(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                              outer.right - outer.left, outer.bottom - outer.top);
    EXPECT_EQ(outer.left, centred.x);
    EXPECT_EQ(outer.top, centred.y);
    RECT expected{0, 0, 400, 210};
    AdjustWindowRect(&expected, WS_CAPTION | WS_SYSMENU, FALSE);
    EXPECT_EQ(outer.right - outer.left, expected.right - expected.left);
    EXPECT_EQ(outer.bottom - outer.top, expected.bottom - expected.top);

    const auto windowClass = reinterpret_cast<HBRUSH>(GetClassLongPtrW(w, GCLP_HBRBACKGROUND));
    EXPECT_EQ(windowClass, reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1));
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(w, GCLP_HCURSOR)),
              LoadCursorW(nullptr, IDC_ARROW));
    const SIZE big = iconSize(reinterpret_cast<HICON>(GetClassLongPtrW(w, GCLP_HICON)));
    const SIZE small = iconSize(reinterpret_cast<HICON>(GetClassLongPtrW(w, GCLP_HICONSM)));
    EXPECT_EQ(big.cx * 100 + big.cy, 3232);
    EXPECT_EQ(small.cx * 100 + small.cy, 1616);
}

// The manifest built into the program asks for version 6 of the common controls (themed
// controls where visual styles are on) and says the program is not DPI-aware.
TEST_F(WindowTest, ManifestBringsCommonControls6) {
    const HMODULE self = GetModuleHandleW(nullptr);
    const HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr);
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(self, found))),
                               SizeofResource(self, found));
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos);
    EXPECT_NE(manifest.find(">false</dpiAware>"), std::string::npos);

    // Version 6 is the side-by-side assembly, not the library in the system folder.
    // (Its DllGetVersion is no help here: Wine's version 6 reports 5.81.)
    const HMODULE controls = GetModuleHandleW(L"comctl32.dll");
    ASSERT_NE(controls, nullptr);
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(controls, path, MAX_PATH);
    std::wstring loaded(path);
    CharLowerW(loaded.data());
    EXPECT_NE(loaded.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6.0."),
              std::wstring::npos)
        << "comctl32 loaded from " << win32::toUtf8(path);
}

TEST_F(WindowTest, ControlsInTabOrder) {
    struct ControlCase {
        int number;
        std::string className;
        DWORD style;
        DWORD exStyle;
        RECT rect;
        std::string text;
    };
    const DWORD viewStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP |
                            ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL |
                            ES_WANTRETURN;
    const DWORD viewEdge = win32::visualStylesOn() ? 0 : WS_EX_CLIENTEDGE;
    const ControlCase controls[] = {
        // Stacking order is Tab order: SourceView, LineNumbersBox, AutoSaveBox.
        {2, "RichEdit20A", viewStyle, viewEdge, {0, 14, 399, 223}, ""},
        {1, "Button", win32::kBoxStyle, 0, {0, 0, 120, 14}, "Include line numbers"},
        {4, "Button", win32::kBoxStyle, 0, {120, 0, 240, 14}, "AutoSave"},
    };
    HWND child = GetWindow(window(), GW_CHILD);
    // First, SourceView's label for screen readers, never shown.
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(classOf(child), "Static");
    EXPECT_EQ(styleOf(child) & (WS_VISIBLE | WS_TABSTOP), 0u);
    child = GetWindow(child, GW_HWNDNEXT);
    for (const ControlCase& c : controls) {
        SCOPED_TRACE(c.number);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child, control(c.number));
        EXPECT_EQ(GetDlgCtrlID(child), c.number);
        EXPECT_EQ(classOf(child), c.className);
        if (c.number == 2) {
            // The rich edit shows its scroll bars (and their style bits) only while the
            // text needs them; read-only and always-there scroll bars are not asked for.
            const DWORD bars = WS_VSCROLL | WS_HSCROLL;
            EXPECT_EQ(styleOf(child) & ~bars, c.style & ~bars);
            EXPECT_EQ(styleOf(child) & (ES_READONLY | ES_DISABLENOSCROLL), 0u);
        } else {
            EXPECT_EQ(styleOf(child), c.style);
        }
        EXPECT_EQ(exStyleOf(child) & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_ACCEPTFILES),
                  c.exStyle);
        const RECT r = rectInClient(child);
        EXPECT_EQ(r.left, c.rect.left);
        EXPECT_EQ(r.top, c.rect.top);
        EXPECT_EQ(r.right, c.rect.right);
        EXPECT_EQ(r.bottom, c.rect.bottom);  // SourceView hangs 13 pixels below the window
        if (c.number == 2) {
            EXPECT_EQ(fontOfRichEdit(child), fontOf(GetStockObject(DEFAULT_GUI_FONT)));
        } else {
            EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageW(child, WM_GETFONT, 0, 0)),
                      GetStockObject(DEFAULT_GUI_FONT));
            char text[64] = {};
            GetWindowTextA(child, text, sizeof text);
            EXPECT_EQ(text, c.text);
        }
        child = GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(child, nullptr);
    EXPECT_EQ(control(3), nullptr);
    EXPECT_EQ(SendMessageW(control(2), EM_GETEVENTMASK, 0, 0) & ENM_CHANGE, ENM_CHANGE);
    EXPECT_STREQ(win32::sourceViewClassName(), "RichEdit20A");
}

// What MSAA (and UI Automation through it) tells a screen reader of each control.
// (Roles are not checked: Wine's proxies give every control the role of a client area.)
std::string accessibleName(HWND control) {
    IAccessible* accessible = nullptr;
    // __uuidof: liboleacc's IID_IAccessible is an import thunk, not the GUID.
    if (AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&accessible)) != S_OK)
        return "(no accessible object)";
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    const std::string text = accessible->get_accName(self, &name) == S_OK && name != nullptr
                                 ? win32::toUtf8(name)
                                 : "(no name)";
    SysFreeString(name);
    accessible->Release();
    return text;
}

TEST_F(WindowTest, ScreenReadersFindEveryControlNamed) {
    EXPECT_EQ(accessibleName(control(layout::kLineNumbersBox)), layout::kLineNumbersText);
    EXPECT_EQ(accessibleName(control(layout::kAutoSaveBox)), layout::kAutoSaveText);
    // SourceView has no label on screen; the edit proxies of MSAA and UI Automation name
    // it by the static text just before it in the stacking order, shown or not. (Wine's
    // proxies do that for Edit controls only, so the rule is checked here, not its result.)
    const HWND label = GetWindow(control(layout::kSourceView), GW_HWNDPREV);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(classOf(label), "Static");
    EXPECT_FALSE(IsWindowVisible(label));
    EXPECT_EQ(accessibleName(label), layout::kSourceViewName);
}

TEST_F(WindowTest, StartStateAndBoxStates) {
    EXPECT_EQ(viewText(), "");
    EXPECT_FALSE(IsChild(window(), GetFocus()));  // no control has the focus yet

    struct StateCase {
        const char* name;
        int clicksOnLineNumbers;
        int clicksOnAutoSave;
        int lineNumbers;
        int autoSave;
    };
    const StateCase cases[] = {
        {"at start", 0, 0, 0, 0},     {"line numbers ticked", 1, 0, 1, 0},
        {"both ticked", 0, 1, 1, 1},  {"line numbers cleared again", 1, 0, 0, 1},
        {"both cleared", 0, 1, 0, 0},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // BM_CLICK: the box gets the press and release of a real click.
        for (int i = 0; i < c.clicksOnLineNumbers; ++i) SendMessageW(control(1), BM_CLICK, 0, 0);
        for (int i = 0; i < c.clicksOnAutoSave; ++i) SendMessageW(control(4), BM_CLICK, 0, 0);
        handleMessages();
        EXPECT_EQ(toolkit::getBoxState(1), c.lineNumbers);
        EXPECT_EQ(toolkit::getBoxState(4), c.autoSave);
        // Numbers that name no check box read 0.
        for (int other : {0, 2, 3, 5, -1}) EXPECT_EQ(toolkit::getBoxState(other), 0);
    }
    // Only 1 or 0, even after asking a two-state box for a third state.
    SendMessageW(control(4), BM_SETCHECK, BST_INDETERMINATE, 0);
    const int state = toolkit::getBoxState(4);
    EXPECT_TRUE(state == 0 || state == 1) << state;
}

TEST_F(WindowTest, CloseRequestIsQueuedAndTheWindowStays) {
    struct CloseCase {
        const char* name;
        UINT message;
        WPARAM wParam;
    };
    const CloseCase cases[] = {
        {"close box and Alt+F4 (WM_CLOSE)", WM_CLOSE, 0},
        {"window menu's Close", WM_SYSCOMMAND, SC_CLOSE},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        SendMessageW(window(), c.message, c.wParam, 0);
        EXPECT_EQ(takeQueuedEvent(), EventKind::CloseRequested);
        EXPECT_FALSE(hasQueuedEvent());
        EXPECT_TRUE(IsWindowVisible(window()));
    }
}

std::string longText(int lines, int width) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text += std::to_string(i) + std::string(static_cast<std::size_t>(width), 'x');
        text += "\r\n";
    }
    return text;
}

// A path in a line of the view (the cut view's notice) reads as the file's name does: the
// program's UTF-8 in the ANSI code page of the rich edit.
TEST(PathAsViewText, SpellsTheNameAsTheUserSeesIt) {
    if (GetACP() != 1252) GTEST_SKIP() << "the cases are written for code page 1252";
    EXPECT_EQ(toolkit::pathAsViewText("C:\\Users\\Jos\xC3\xA9\\caf\xC3\xA9.s.txt"),
              "C:\\Users\\Jos\xE9\\caf\xE9.s.txt");
    EXPECT_EQ(toolkit::pathAsViewText("C:\\\xE6\x97\xA5.s.txt"), "C:\\?.s.txt");
}

TEST_F(WindowTest, SetSourceTextShowsTheStartOfTheNewText) {
    HWND view = control(2);
    // Wide and tall enough to scroll both ways; lines are never wrapped.
    const std::string wide = longText(120, 300);
    toolkit::setSourceText(wide);
    handleMessages();
    EXPECT_EQ(viewText(), wide);
    EXPECT_EQ(SendMessageW(view, EM_GETLINECOUNT, 0, 0), 121);
    EXPECT_EQ(styleOf(view) & (WS_VSCROLL | WS_HSCROLL), DWORD{WS_VSCROLL | WS_HSCROLL});

    // The user scrolls right and down and puts the caret at the end.
    SendMessageW(view, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    SendMessageW(view, EM_SCROLLCARET, 0, 0);
    handleMessages();
    POINT scrolled{};
    SendMessageW(view, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
    ASSERT_GT(scrolled.y, 0);
    ASSERT_GT(SendMessageW(view, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

    // Replaced texts stay small: Wine's rich edit is slow at replacing a large one.
    const std::string next = "1 \xE6\xF0\xFF\tLD A,B\r\n2 [#D]\r\n";
    toolkit::setSourceText(next);
    handleMessages();
    view = control(2);            // a view that held text gives way to a new control
    EXPECT_EQ(viewText(), next);  // bytes 80 to FF come back as they went in (ANSI)
    POINT origin{-1, -1};
    SendMessageW(view, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&origin));
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
    EXPECT_EQ(SendMessageW(view, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    DWORD start = 1, end = 1;
    SendMessageW(view, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 0u);

    toolkit::setSourceText("");
    EXPECT_EQ(viewText(), "");
}

// The rich edit's own limit is far below this; SourceView takes it whole and lets the
// user type on past it.
TEST_F(WindowTest, TextsPast64KAreTakenWholeAndTypingGoesOn) {
    // The largest limit the control takes: 0xFFFFFFFF where it is kept, else the largest
    // positive one (Wine's rich edit would keep its 32767 default instead).
    const auto limit = static_cast<DWORD>(SendMessageW(control(2), EM_GETLIMITTEXT, 0, 0));
    EXPECT_GE(limit, 0x7FFFFFFFu);
    const std::string big = longText(1000, 96);  // about 100 000 characters
    ASSERT_GT(big.size(), 65536u);
    toolkit::setSourceText(big);
    handleMessages();
    EXPECT_EQ(viewText(), big);

    const HWND view = control(2);
    SetFocus(view);
    SendMessageW(view, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    pressKey('Q');
    EXPECT_EQ(viewText(), big + "q");
}

TEST_F(WindowTest, TabAndShiftTabMoveTheFocusRound) {
    const HWND view = control(2), lineNumbers = control(1), autoSave = control(4);
    struct TabCase {
        const char* name;
        HWND from;  // null: no control has the focus
        bool shift;
        HWND to;
    };
    const TabCase cases[] = {
        {"first Tab goes to SourceView", nullptr, false, view},
        {"first Shift+Tab goes to AutoSaveBox", nullptr, true, autoSave},
        {"Tab from LineNumbersBox", lineNumbers, false, autoSave},
        {"Tab from AutoSaveBox runs round to SourceView", autoSave, false, view},
        {"Shift+Tab from SourceView runs round to AutoSaveBox", view, true, autoSave},
        {"Shift+Tab from AutoSaveBox", autoSave, true, lineNumbers},
        {"Shift+Tab from LineNumbersBox", lineNumbers, true, view},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetFocus(c.from != nullptr ? c.from : window());
        handleMessages();
        if (c.shift)
            pressKey(VK_TAB, {VK_SHIFT});
        else
            pressKey(VK_TAB);
        EXPECT_EQ(GetFocus(), c.to);
    }
    EXPECT_EQ(viewText(), "");  // only a plain Tab in the text is text
}

TEST_F(WindowTest, TabInSourceViewIsText) {
    const HWND view = control(2);
    toolkit::setSourceText("AB\r\n");
    SetFocus(view);
    SendMessageW(view, EM_SETSEL, 1, 1);
    pressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), view);
    EXPECT_EQ(viewText(), "A\tB\r\n");
    // Ctrl+Tab is no text: it moves on.
    pressKey(VK_TAB, {VK_CONTROL});
    EXPECT_EQ(GetFocus(), control(1));
}

TEST_F(WindowTest, FocusComesBackAfterDeactivation) {
    SetFocus(control(4));
    handleMessages();
    const HWND other = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW, 0, 0,
                                       200, 100, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(other, SW_SHOWNORMAL);
    SetForegroundWindow(other);
    handleMessages();
    ASSERT_NE(GetActiveWindow(), window());
    SetForegroundWindow(window());
    handleMessages();
    EXPECT_EQ(GetActiveWindow(), window());
    EXPECT_EQ(GetFocus(), control(4));
    DestroyWindow(other);
}

}  // namespace
}  // namespace z80
