#include "app/view_text.h"

#include <algorithm>
#include <utility>

namespace z80 {
namespace {

// The notice needs this much room past the limit: a path is seldom longer.
constexpr std::size_t kNoticeRoom = 4096;
// A text is cut after its last line end when that is this close to the limit; further back,
// a line that long is cut itself, so that the view is not left nearly empty.
constexpr std::size_t kLongestCutLine = std::size_t(1) << 20;

}  // namespace

std::string cutTextNotice(WholeText whole, const std::string& textFilePath) {
    std::string notice = "[The text goes on: the window shows its first " +
                         std::to_string(kViewTextLimit >> 20) + " MiB only. ";
    switch (whole) {
        case WholeText::Saved:
            notice += "AutoSave saved the whole text as " + textFilePath + "]";
            break;
        case WholeText::NotAsked:
            notice += "Tick AutoSave and drop the file again to save the whole text as " +
                      textFilePath + "]";
            break;
        case WholeText::NotSaved:
            notice += "The whole text could not be saved as " + textFilePath + "]";
            break;
    }
    return notice;
}

void ViewText::append(const char* data, std::size_t size) {
    const std::size_t room = kViewTextLimit - std::min(text_.size(), kViewTextLimit);
    if (size > room) cut_ = true;
    size = std::min(size, room);
    if (size == 0) return;
    // Grown by doubling, but never past the limit: the largest text is held once.
    if (text_.capacity() < text_.size() + size)
        text_.reserve(std::min(std::max(text_.capacity() * 2, text_.size() + size),
                               kViewTextLimit + kNoticeRoom));
    text_.append(data, size);
}

DecodedText ViewText::take(const std::string& notice) {
    if (cut_) {
        const std::size_t lineEnd = text_.rfind('\n');
        if (lineEnd != std::string::npos && text_.size() - lineEnd <= kLongestCutLine) {
            text_.resize(lineEnd + 1);
        } else {
            if (!text_.empty() && text_.back() == '\r') text_.pop_back();  // CR LF stays whole
            text_ += "\r\n";
        }
        text_ += notice;
        text_ += "\r\n";
    }
    cut_ = false;
    return std::exchange(text_, DecodedText());
}

void ViewText::clear() {
    text_ = DecodedText();
    cut_ = false;
}

}  // namespace z80
