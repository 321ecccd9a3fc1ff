/*
 * Drops CR bytes by copying the runs between them into a reused buffer; without lfOnly_ the
 * caller's own bytes are returned uncopied.
 */
#include "files/line_ends.h"

#include <cstring>

namespace z80 {

std::string_view LineEndFilter::apply(const char* data, std::size_t size) {
    if (!lfOnly_) return {data, size};
    // Taking bytes out never lengthens the text, so size is room enough: 4 bytes "A\r\nB" become
    // 3.
    buffer_.resize(size);
    char* out = buffer_.data();
    const char* const end = data + size;
    while (data < end) {
        const void* cr = std::memchr(data, '\r', static_cast<std::size_t>(end - data));
        const char* const stop = cr != nullptr ? static_cast<const char*>(cr) : end;
        std::memcpy(out, data, static_cast<std::size_t>(stop - data));
        out += stop - data;
        data = stop + (cr != nullptr ? 1 : 0);
    }
    return {buffer_.data(), static_cast<std::size_t>(out - buffer_.data())};
}

}  // namespace z80
