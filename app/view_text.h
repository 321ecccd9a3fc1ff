#pragma once

#include <cstddef>
#include <string>

#include "decode/decoded_text.h"

// What SourceView is given of a decoded text: the whole of it when it fits kViewTextLimit,
// else its first part and one more line that says where the whole text is.

namespace z80 {

// The most text the window holds, whatever the size of the file: 32 MiB, and no more than
// 2^17 lines. A real source is loaded whole into an 8-bit machine's memory, so it is under
// 64 KiB: at most some 10,000 lines and 0.5 MB of text, INCBIN for every byte. The limits
// are ten times that and more, and about the most both views take in well: the Qt document
// holds 32 MiB in under 0.2 GB and fills in under a second; Wine's rich edit spends some
// 2.7 KB on each line (1.4 GB for 2^19 short ones) and takes minutes to fill 32 MiB. Far
// below Qt's limit of 2^31 characters, past which its layout crashes. A dropped disk image
// or a huge file of INCBINs is cut there; AutoSave still saves all of it.
inline constexpr std::size_t kViewTextLimit = std::size_t(32) << 20;
inline constexpr std::size_t kViewLineLimit = std::size_t(1) << 17;

// Where the whole of a text that was cut is, for the line that ends the view.
enum class WholeText { Saved, NotAsked, NotSaved };

// The view's last line for a text cut at kViewTextLimit (without its line end).
std::string cutTextNotice(WholeText whole, const std::string& textFilePath);

// The view's text, gathered piece by piece as the text is decoded.
class ViewText {
  public:
    // Takes as much of the piece as still fits.
    void append(const char* data, std::size_t size);

    // True once more text came than fits: the view shows the first part only.
    bool cut() const { return cut_; }

    // The text to show: all of it, or, when cut, its first whole lines (a line longer than
    // the rest is cut too) and then `notice` as a line of its own.
    DecodedText take(const std::string& notice);

    // Forgets the text and frees its memory.
    void clear();

  private:
    DecodedText text_;
    std::size_t lines_ = 0;  // line feeds in text_
    bool cut_ = false;
};

}  // namespace z80
