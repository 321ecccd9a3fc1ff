#include "app/win32/source_view_fill.h"

#include <richedit.h>

#include <algorithm>
#include <utility>

namespace z80::win32 {
namespace {

// A piece of this size takes Wine's rich edit some 20 ms. The first step takes one piece,
// to show the text's start at once. Each later one takes pieces for kStepSeconds, or for
// twice the time the event loop took since the step before if that is longer (drawing the
// view takes longer as the text grows: 200 ms for a million lines), but no longer than
// kLongestStepSeconds: most of the time goes on the fill, and the window still answers
// within a few tenths of a second. (`bench/win32/window_bench.sh` times the fill and the
// window's answers.)
constexpr std::size_t kPieceBytes = 16 * 1024;
constexpr double kStepSeconds = 0.15;
constexpr double kLongestStepSeconds = 0.5;
// The rich edit's own undo limit, put back once the text is in.
constexpr WPARAM kUndoLimit = 100;

struct Fill {
    HWND view = nullptr;
    std::string text;
    std::size_t done = 0;
    double lastStepEnd = 0;  // secondsNow() when the step before ended
};
Fill fill;

double secondsNow() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void appendPiece(HWND view, const std::string& piece) {
    CHARRANGE end{0x7FFFFFFF, 0x7FFFFFFF};  // past the end: the end
    SendMessageA(view, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
    SendMessageA(view, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece.c_str()));
}

void finish() {
    if (IsWindow(fill.view)) SendMessageA(fill.view, EM_SETUNDOLIMIT, kUndoLimit, 0);
    fill = Fill{};
}

// The view's scroll position in pixels, from where its first character is drawn.
// EM_GETSCROLLPOS would scale it once the text is taller than 65535 pixels, by a factor
// that changes as text comes in; EM_SETSCROLLPOS takes pixels.
POINT scrollPosition(HWND view) {
    RECT format{};
    SendMessageA(view, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    POINTL first{};
    SendMessageA(view, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&first), 0);
    return POINT{format.left - first.x, format.top - first.y};
}

// Puts pieces in for `seconds` at most, one at least. The caret, the selection and the
// scroll position stay where they were.
void step(double seconds) {
    const HWND view = fill.view;
    if (!IsWindow(view)) {
        fill = Fill{};
        return;
    }
    // Neither change notices nor drawing for each piece: the view is drawn once the
    // step is done.
    const LPARAM events = SendMessageA(view, EM_GETEVENTMASK, 0, 0);
    SendMessageA(view, EM_SETEVENTMASK, 0, 0);
    SendMessageA(view, WM_SETREDRAW, FALSE, 0);
    CHARRANGE selection{};
    SendMessageA(view, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    POINT scroll = scrollPosition(view);

    const double start = secondsNow();
    std::string piece;
    do {
        const std::size_t end = pieceEnd(fill.text, fill.done, kPieceBytes);
        piece.assign(fill.text, fill.done, end - fill.done);
        appendPiece(view, piece);
        fill.done = end;
    } while (fill.done < fill.text.size() && secondsNow() - start < seconds);

    // Selecting scrolls to the caret; the scroll position then goes back to the user's.
    SendMessageA(view, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    SendMessageA(view, WM_SETREDRAW, TRUE, 0);
    SendMessageA(view, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
    InvalidateRect(view, nullptr, TRUE);
    SendMessageA(view, EM_SETEVENTMASK, 0, events);
    fill.lastStepEnd = secondsNow();
    if (fill.done == fill.text.size()) finish();
}

}  // namespace

std::size_t pieceEnd(const std::string& text, std::size_t start, std::size_t maxBytes) {
    if (text.size() - start <= maxBytes) return text.size();
    std::size_t end = start + maxBytes;
    const std::size_t lineEnd = text.rfind('\n', end - 1);
    if (lineEnd != std::string::npos && lineEnd >= start) return lineEnd + 1;
    // One line longer than a piece: cut it, but keep CR LF together, or the control
    // would make two line breaks of them.
    if (text[end - 1] == '\r') --end;
    return end > start ? end : start + maxBytes + 1;
}

void startSourceViewFill(HWND view, std::string text) {
    fill = Fill{view, std::move(text), 0};
    // Undo records make the control's insertions many times slower; there is nothing
    // to undo in a new text anyway.
    SendMessageA(view, EM_SETUNDOLIMIT, 0, 0);
    step(0);
}

bool sourceViewFilling() {
    return fill.view != nullptr;
}

void continueSourceViewFill() {
    if (fill.view == nullptr) return;
    const double loop = secondsNow() - fill.lastStepEnd;
    step(std::min(std::max(kStepSeconds, 2 * loop), kLongestStepSeconds));
}

void cancelSourceViewFill() {
    finish();
}

}  // namespace z80::win32
