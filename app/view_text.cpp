#include "app/view_text.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace z80 {
namespace {

// The notice needs this much room past the limit: a path is seldom longer.
constexpr std::size_t kNoticeRoom = 4096;
// A text is cut after its last line end when that is this close to the limit; further back,
// a line that long is cut itself, so that the view is not left nearly empty.
constexpr std::size_t kLongestCutLine = std::size_t(1) << 20;

}  // namespace

std::string cutTextNotice(WholeText whole, const std::string& textFilePath, ViewLimits limits) {
    std::string notice = "[The text goes on past the last line: the window shows its first " +
                         std::to_string(limits.bytes >> 20) + " MiB or " +
                         std::to_string(limits.lines) + " lines only. ";
    switch (whole) {
        case WholeText::Saving:
            notice += "AutoSave is saving the whole text as " + textFilePath + "]";
            break;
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
    if (cut_ || size == 0) return;
    if (lines_ == limits_.lines) {
        cut_ = true;
        return;
    }
    const std::size_t room = limits_.bytes - std::min(text_.size(), limits_.bytes);
    if (size > room) cut_ = true;
    size = std::min(size, room);
    // The piece ends after the last line that fits.
    for (std::size_t at = 0; at < size;) {
        const void* found = std::memchr(data + at, '\n', size - at);
        if (found == nullptr) break;
        at = static_cast<std::size_t>(static_cast<const char*>(found) - data) + 1;
        if (++lines_ == limits_.lines && at < size) {
            size = at;
            cut_ = true;
        }
    }
    if (size == 0) return;
    // Room for the most the view takes, at once: the text is never copied into a larger
    // buffer (tens of milliseconds at the limit, under the decode's lock), and the system
    // gives the memory page by page only as the text fills it.
    if (text_.capacity() < text_.size() + size) text_.reserve(limits_.bytes + kNoticeRoom);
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
        text_.insert(0, notice + "\r\n");
    }
    cut_ = false;
    lines_ = 0;
    return std::exchange(text_, DecodedText());
}

void ViewText::clear() {
    text_ = DecodedText();
    lines_ = 0;
    cut_ = false;
}

}  // namespace z80
