#pragma once

#include <cstddef>
#include <string>

#include "decode/decoded_text.h"

// What SourceView is given of a decoded text: the whole of it when it fits the limits below,
// else a line that says so and where the whole text is, then the text's first part. The
// line comes first, where the user sees it at once; and Wine's rich edit lays every line
// out again (half a minute for 100,000) when a line wider than all before it comes last.

namespace z80 {

// The most text SourceView takes in well, by toolkit (toolkit::sourceViewLimits): a
// text past either limit is cut there, whatever the size of the file. A real source is
// loaded whole into an 8-bit machine's memory, so it is under 64 KiB: at most some 10,000
// lines and 0.5 MB of text, INCBIN for every byte; the limits are above that.
struct ViewLimits {
    std::size_t bytes;
    std::size_t lines;
};

// Where the whole of a text that was cut is, for the line that begins the view.
enum class WholeText { Saving, Saved, NotAsked, NotSaved };

// The view's first line for a text cut at the limits (without its line end).
std::string cutTextNotice(WholeText whole, const std::string& textFilePath, ViewLimits limits);

// The view's text, gathered piece by piece as the text is decoded.
class ViewText {
  public:
    explicit ViewText(ViewLimits limits) : limits_(limits) {}

    // Takes as much of the piece as still fits.
    void append(const char* data, std::size_t size);

    // True once more text came than fits: the view shows the first part only.
    bool cut() const { return cut_; }

    // The text to show: all of it, or, when cut, `notice` as a line of its own and then the
    // text's first whole lines (a line longer than the rest is cut too).
    DecodedText take(const std::string& notice);

    // Forgets the text and frees its memory.
    void clear();

  private:
    ViewLimits limits_;
    DecodedText text_;
    std::size_t lines_ = 0;  // line feeds in text_
    bool cut_ = false;
};

}  // namespace z80
