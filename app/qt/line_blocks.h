#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "app/window_layout.h"

// How SourceView's document holds a text. Qt's text document spends some microseconds on
// each block it takes in, seconds for a million lines; its layout shapes a block whole, a
// microsecond for each character, half a minute for a line of some 30 million. So a block
// holds several whole lines, joined by line separators (U+2028, which the layout breaks
// the line at as at a block's end), up to kBlockChars characters; a line longer than that
// is cut into blocks of kBlockChars characters, each block after the first marked as going
// on the line before it. Taking in a block and showing it thus cost about the same, whatever
// the lines. (Figures from `xvfb-run -a build/linux/bench/qt/window_bench`.)

namespace z80::qt {

// Blocks of whole lines end before they pass this size; longer lines are cut at it. The
// layout shapes, and painting draws, every character of each block in view: a screen of
// such blocks takes some 10 ms.
inline constexpr qsizetype kBlockChars = layout::kRowChars;

// QTextBlock::userState of a block that goes on the line of the block before it.
inline constexpr int kContinuesLine = 1;

// Blocks for QTextCursor::insertText: each '\n' in `text` starts a new block; the text of
// the first goes into the block at the insert point, unless `text` starts with '\n'.
struct LineBlocks {
    QString text;
    std::vector<int> lineCounts;      // for each block, the lines the layout shows
    std::vector<bool> continuesLine;  // for each block, whether it goes on the line before
};

// Cuts an 8-bit text, shown through Latin-1, into blocks, some at a time. Its lines end at
// CR LF, a lone LF or a lone CR, as QTextCursor::insertText breaks them; text past the last
// line end is one more line, perhaps empty.
class LineBlockCutter {
  public:
    explicit LineBlockCutter(std::string text) : text_(std::move(text)) {}

    bool done() const { return done_; }

    // The next whole blocks, some `chars` characters of them; the first call's blocks start
    // the document, later calls' go on after the block the call before ended with.
    LineBlocks next(qsizetype chars);

  private:
    std::string text_;
    std::size_t at_ = 0;   // the next character not yet in a block
    bool inLine_ = false;  // at_ is inside a line that was cut
    bool started_ = false;
    bool done_ = false;
};

}  // namespace z80::qt
