#include "app/qt/line_blocks.h"

#include <QLatin1StringView>
#include <algorithm>

namespace z80::qt {
namespace {

constexpr char16_t kLineSeparator = u'\u2028';

bool endsLine(char c) {
    return c == '\n' || c == '\r';
}

}  // namespace

LineBlocks LineBlockCutter::next(qsizetype chars) {
    LineBlocks blocks;
    const std::size_t size = text_.size();
    blocks.text.reserve(
        static_cast<qsizetype>(std::min<std::size_t>(size - at_, static_cast<std::size_t>(chars))) +
        kBlockChars + 2);
    while (!done_ && blocks.text.size() < chars) {
        if (started_) blocks.text += QLatin1Char('\n');
        started_ = true;
        blocks.continuesLine.push_back(inLine_);
        int lines = 0;
        qsizetype used = 0;
        for (;;) {
            // A line end within the next kBlockChars characters, or the text's end, makes
            // the rest of the line short enough to stay whole.
            const std::size_t window =
                std::min(size, at_ + static_cast<std::size_t>(kBlockChars) + 1);
            const auto begin = text_.begin() + static_cast<std::ptrdiff_t>(at_);
            const auto stop =
                std::find_if(begin, text_.begin() + static_cast<std::ptrdiff_t>(window), endsLine);
            const std::size_t end = static_cast<std::size_t>(stop - text_.begin());
            const bool whole = end < window || size - at_ <= static_cast<std::size_t>(kBlockChars);
            const auto length = static_cast<qsizetype>(whole ? end - at_ : kBlockChars);
            // A line that does not fit starts the next block, a line too long for any is
            // cut; a block holds at least one line or piece.
            if (lines > 0 && (!whole || used + 1 + length > kBlockChars)) break;
            if (lines > 0) blocks.text += kLineSeparator;
            blocks.text += QLatin1StringView(text_.data() + at_, length);
            ++lines;
            used += length + 1;
            at_ += static_cast<std::size_t>(length);
            if (!whole) {
                inLine_ = true;
                break;
            }
            inLine_ = false;
            if (end == size) {
                done_ = true;
                break;
            }
            const bool crLf = text_[end] == '\r' && end + 1 < size && text_[end + 1] == '\n';
            at_ += crLf ? 2u : 1u;
        }
        blocks.lineCounts.push_back(lines);
    }
    if (done_) text_ = std::string();
    return blocks;
}

}  // namespace z80::qt
