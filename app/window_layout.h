#pragma once

// The window's fixed layout and texts, shared by every toolkit. Pixels at the desktop's
// standard scale, in MainWindow's client area.

namespace z80::layout {

// Control numbers; within the window a control's number is also its identifier.
constexpr int kMainWindow = 0;
constexpr int kLineNumbersBox = 1;
constexpr int kSourceView = 2;
constexpr int kAutoSaveBox = 4;

struct Rect {
    int x, y, width, height;
};

constexpr Rect kClientArea{0, 0, 400, 210};
// 13 pixels of SourceView (the bottom of its frame and scroll bar) hang below the window.
constexpr Rect kSourceViewRect{0, 14, 399, 209};
constexpr Rect kLineNumbersBoxRect{0, 0, 120, 14};
constexpr Rect kAutoSaveBoxRect{120, 0, 120, 14};

constexpr const char* kCaption = "dragdrop to recode";
constexpr const char* kLineNumbersText = "Include line numbers";
constexpr const char* kAutoSaveText = "AutoSave";
// What screen readers call SourceView, which has no visible label.
constexpr const char* kSourceViewName = "Decoded text; drop a file here";

// The longest row SourceView lays out: a line longer than this runs on in rows of this many
// characters. Unwrapped, a row costs both toolkits' text layout time that grows faster than
// its length (Qt shapes it whole, Wine's rich edit draws it in time that grows with its
// square); the text itself stays as it is, and copying gives the line whole. (The one-line
// cases of `build/linux/bench/qt/window_bench` and `bench/win32/window_bench.sh` show it.)
constexpr int kRowChars = 1024;

struct Point {
    int x, y;
};

// Where a window of outer size width x height goes to be centred on a screen; a window
// larger than the screen in one direction is placed at 0 in that direction.
constexpr Point centredOrigin(int screenWidth, int screenHeight, int width, int height) {
    const int w = width < screenWidth ? width : screenWidth;
    const int h = height < screenHeight ? height : screenHeight;
    return {(screenWidth - w) / 2, (screenHeight - h) / 2};
}

}  // namespace z80::layout
