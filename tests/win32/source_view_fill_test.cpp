// SourceView filled in steps: pieces that never split a line end, the whole text in the
// end, the view usable meanwhile, a new text or the window's end cutting a fill short,
// and the fresh control that takes the place of a view that held text.

#include <gtest/gtest.h>

#include <windows.h>

#include <richedit.h>

#include <string>

#include "app/toolkit.h"
#include "app/win32/file_drop_target.h"
#include "app/win32/source_view_fill.h"
#include "decode/source_decoder.h"
#include "tests/support/test_files.h"
#include "tests/win32/window_fixture.h"

namespace z80 {
namespace {

using test::WindowTest;

TEST(SourceViewPieces, EndAfterALineEndAndKeepCrLfTogether) {
    struct PieceCase {
        const char* name;
        std::string text;
        std::size_t start, maxBytes, end;
    };
    const PieceCase cases[] = {
        {"the rest fits", "AB\r\nCD\r\n", 0, 8, 8},
        {"the rest fits, from a later start", "AB\r\nCD\r\n", 4, 4, 8},
        {"after the last line end within the bound", "AB\r\nCD\r\nEF\r\n", 0, 9, 8},
        {"a line end just at the bound", "AB\r\nCD\r\nEF", 0, 4, 4},
        {"a line longer than a piece is cut", "ABCDEFGH\r\n", 0, 4, 4},
        {"a long line from a later start", "AB\r\nCDEFGHIJ\r\n", 4, 4, 8},
        {"never between CR and LF", "ABC\r\nDE", 0, 4, 3},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(win32::pieceEnd(c.text, c.start, c.maxBytes), c.end);
    }
}

// About 20 bytes a line: many pieces, and as many lines as an ordinary source of some
// hundred kilobytes gives.
std::string manyLines(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += std::to_string(i) + "\tLD A,B\t; count\r\n";
    return text;
}

DWORD selectionStart(HWND view) {
    DWORD start = 0, end = 0;
    SendMessageW(view, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return start;
}

TEST_F(WindowTest, ALongTextComesInStepsWhileTheViewIsUsed) {
    const std::string text = manyLines(20000);
    toolkit::setSourceText(text);
    const HWND view = control(2);
    // The start is there at once; the rest follows from the event loop.
    ASSERT_TRUE(win32::sourceViewFilling());
    const std::string start = viewText();
    EXPECT_FALSE(start.empty());
    EXPECT_LT(start.size(), text.size());
    EXPECT_EQ(start, text.substr(0, start.size()));
    EXPECT_EQ(selectionStart(view), 0u);

    // The user scrolls down and selects a few characters while the text comes in.
    toolkit::waitForMessages();
    // (The selection first: setting it scrolls to it.)
    SendMessageW(view, EM_SETSEL, 30, 35);
    SendMessageW(view, EM_LINESCROLL, 0, 20);
    const LRESULT firstLine = SendMessageW(view, EM_GETFIRSTVISIBLELINE, 0, 0);
    ASSERT_GT(firstLine, 0);
    handleMessages();
    EXPECT_FALSE(win32::sourceViewFilling());
    EXPECT_EQ(viewText(), text);
    EXPECT_EQ(SendMessageW(view, EM_GETFIRSTVISIBLELINE, 0, 0), firstLine);
    DWORD from = 0, to = 0;
    SendMessageW(view, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 30u);
    EXPECT_EQ(to, 35u);
    EXPECT_EQ(SendMessageW(view, EM_GETEVENTMASK, 0, 0) & ENM_CHANGE, ENM_CHANGE);

    // The filled text is no edit to undo, but typing after it is.
    EXPECT_FALSE(SendMessageW(view, EM_CANUNDO, 0, 0));
    SetFocus(view);
    SendMessageW(view, EM_SETSEL, 0, 0);
    pressKey('Q');
    EXPECT_EQ(viewText(), "q" + text);
    ASSERT_TRUE(SendMessageW(view, EM_CANUNDO, 0, 0));
    SendMessageW(view, EM_UNDO, 0, 0);
    EXPECT_EQ(viewText(), text);
}

TEST_F(WindowTest, ANewTextReplacesAFillUnderWay) {
    struct ReplaceCase {
        const char* name;
        std::string next;
    };
    const ReplaceCase cases[] = {{"a short text", "1 LD A,B\r\n"}, {"an empty one", ""}};
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        toolkit::setSourceText(manyLines(20000));
        ASSERT_TRUE(win32::sourceViewFilling());
        toolkit::waitForMessages();
        toolkit::setSourceText(c.next);
        EXPECT_FALSE(win32::sourceViewFilling());
        handleMessages();
        EXPECT_EQ(viewText(), c.next);
    }
}

TEST_F(WindowTest, TheWindowsEndEndsAFill) {
    toolkit::setSourceText(manyLines(20000));
    ASSERT_TRUE(win32::sourceViewFilling());
    toolkit::destroyMainWindow();
    EXPECT_FALSE(win32::sourceViewFilling());
}

// Wine's rich edit needs minutes to delete a large text, so a view that holds text
// gives way to a fresh control: in the same place, with the same settings, the focus
// and the drop registration.
TEST_F(WindowTest, AViewThatHeldTextGivesWayToAnEqualOne) {
    toolkit::setSourceText("A\r\n");
    const HWND before = control(2);
    const HWND previous = GetWindow(before, GW_HWNDPREV), next = GetWindow(before, GW_HWNDNEXT);
    SetFocus(before);
    const auto style = GetWindowLongPtrW(before, GWL_STYLE);
    const auto exStyle = GetWindowLongPtrW(before, GWL_EXSTYLE);
    RECT bounds;
    GetWindowRect(before, &bounds);
    const LRESULT limit = SendMessageW(before, EM_GETLIMITTEXT, 0, 0);
    const LRESULT events = SendMessageW(before, EM_GETEVENTMASK, 0, 0);
    CHARFORMATA font{};
    font.cbSize = sizeof font;
    SendMessageA(before, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&font));

    toolkit::setSourceText("B\r\n");
    const HWND after = control(2);
    ASSERT_NE(after, before);
    EXPECT_FALSE(IsWindow(before));
    EXPECT_EQ(viewText(), "B\r\n");
    // In the same place in the stacking and Tab order (after its label).
    EXPECT_EQ(GetWindow(after, GW_HWNDPREV), previous);
    EXPECT_EQ(GetWindow(after, GW_HWNDNEXT), next);
    EXPECT_EQ(GetFocus(), after);
    EXPECT_NE(win32::fileDropTargetOf(after), nullptr);
    EXPECT_EQ(win32::fileDropTargetOf(before), nullptr);
    EXPECT_EQ(GetWindowLongPtrW(after, GWL_STYLE), style);
    EXPECT_EQ(GetWindowLongPtrW(after, GWL_EXSTYLE), exStyle);
    RECT now;
    GetWindowRect(after, &now);
    EXPECT_TRUE(EqualRect(&now, &bounds));
    EXPECT_EQ(SendMessageW(after, EM_GETLIMITTEXT, 0, 0), limit);
    EXPECT_EQ(SendMessageW(after, EM_GETEVENTMASK, 0, 0), events);
    CHARFORMATA fontNow{};
    fontNow.cbSize = sizeof fontNow;
    SendMessageA(after, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&fontNow));
    EXPECT_STREQ(fontNow.szFaceName, font.szFaceName);
    EXPECT_EQ(fontNow.yHeight, font.yHeight);

    // Replaced while another window is active: the focus comes back to the new one.
    const HWND other = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW, 0, 0,
                                       200, 100, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(other, SW_SHOWNORMAL);
    SetForegroundWindow(other);
    handleMessages();
    toolkit::setSourceText("C\r\n");
    SetForegroundWindow(window());
    handleMessages();
    EXPECT_EQ(GetFocus(), control(2));
    DestroyWindow(other);
}

// A line is never wrapped to the view, but one of thousands of characters is shown in
// rows (Wine's rich edit would take minutes to draw it as one).
TEST_F(WindowTest, OnlyVeryLongLinesAreShownInRows) {
    const HWND view = control(2);
    std::string wide;
    while (wide.size() < 300) wide += "LD A,B ";
    toolkit::setSourceText(wide + "\r\n");
    EXPECT_EQ(SendMessageW(view, EM_GETLINECOUNT, 0, 0), 2);  // and the empty last line

    std::string veryLong;
    while (veryLong.size() < 20000) veryLong += "LD A,B ";
    toolkit::setSourceText(veryLong + "\r\n");
    handleMessages();
    const HWND now = control(2);
    EXPECT_GT(SendMessageW(now, EM_GETLINECOUNT, 0, 0), 10);
    EXPECT_EQ(viewText(), veryLong + "\r\n");
}

// The whole decoded text, read back from the control after the fill: an ordinary
// source of many lines, and one line longer than a piece.
TEST_F(WindowTest, DecodedSourcesReadBackWhole) {
    test::SourceBuilder ordinary;
    for (int i = 0; i < 12000; ++i)
        ordinary.line(10 + i, test::bytesOf("LOOP\x0a\xb3\x80,\x86\x0a; next"));
    ordinary.end();
    std::string body;
    while (body.size() < 17000) body += test::bytesOf("\x0a\xb3\x80,\x86:");
    test::SourceBuilder oneLine;
    oneLine.line(10, body).end();

    struct SourceCase {
        const char* name;
        std::string bytes;
    };
    const SourceCase cases[] = {{"ordinary lines", ordinary.bytes()},
                                {"one long line", oneLine.bytes()}};
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodeResult decoded = decodeSourceBytes(c.bytes, false);
        ASSERT_GT(decoded.text.size(), 16u * 1024);
        toolkit::setSourceText(decoded.text);
        handleMessages();
        EXPECT_EQ(viewText(), decoded.text);
    }
}

}  // namespace
}  // namespace z80
