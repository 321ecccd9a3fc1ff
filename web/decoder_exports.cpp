// The page's way into the decoder: plain C functions around one streaming decoder, for
// the page's worker to call. Bytes go in through a buffer the module owns, and the text
// decoded so far comes out of another; nothing here decodes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "decode/kernel_table.h"
#include "decode/source_decoder.h"

namespace {

struct WebDecoder {
    std::vector<std::uint8_t> input;
    std::string text;  // decoded, not yet taken by the page
    std::unique_ptr<z80::SourceDecoder> decoder;
};

WebDecoder& web() {
    static WebDecoder instance;
    return instance;
}

}  // namespace

#define Z80_EXPORT extern "C" [[gnu::visibility("default"), gnu::used]]

// Room for the next count bytes of the source; valid until the next call of this.
Z80_EXPORT std::uint8_t* z80web_input(std::size_t count) {
    if (web().input.size() < count) web().input.resize(count);
    return web().input.data();
}

// A new source: any decoder before it is dropped, with its text.
Z80_EXPORT void z80web_begin(int includeLineNumbers) {
    WebDecoder& w = web();
    w.decoder.reset();
    w.text.clear();
    w.decoder = std::make_unique<z80::SourceDecoder>(includeLineNumbers != 0,
                                                     [&w](const char* data, std::size_t size) {
                                                         w.text.append(data, size);
                                                         return true;
                                                     });
}

// Decodes the next count bytes, put at z80web_input, and hands out all the text so far;
// 0 once the end marker has been met and nothing more is wanted.
Z80_EXPORT int z80web_feed(std::size_t count) {
    WebDecoder& w = web();
    const bool more = w.decoder->feed(w.input.data(), count);
    w.decoder->flush();
    return more ? 1 : 0;
}

// The end of the source: the rest of the text comes out.
Z80_EXPORT void z80web_finish() {
    web().decoder->finish();
}

Z80_EXPORT const char* z80web_text() {
    return web().text.data();
}
Z80_EXPORT std::size_t z80web_text_size() {
    return web().text.size();
}
// The page has copied the text out.
Z80_EXPORT void z80web_take_text() {
    web().text.clear();
}

Z80_EXPORT std::size_t z80web_line_count() {
    return web().decoder->lineCount();
}
Z80_EXPORT int z80web_ends_inside_line() {
    return web().decoder->endsInsideLine() ? 1 : 0;
}

// The kernel this module decodes with ("scalar", "SIMD128").
Z80_EXPORT const char* z80web_kernel() {
    return z80::bestKernel().name;
}
