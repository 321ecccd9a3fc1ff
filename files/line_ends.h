#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace z80 {

// Decoded text with its lines ended in LF alone (--lf). The decoder writes a CR only
// before the LF that ends a line (a CR byte of the source is shown as a bracketed code),
// so taking every CR out is all there is to it.
class LineEndFilter {
  public:
    explicit LineEndFilter(bool lfOnly) : lfOnly_(lfOnly) {}

    // A piece of text as it is to be written; valid until the next call.
    std::string_view apply(const char* data, std::size_t size);

  private:
    bool lfOnly_;
    std::string buffer_;
};

}  // namespace z80
