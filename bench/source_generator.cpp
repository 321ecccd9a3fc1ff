/*
 * Builds repeatable benchmark sources: each generator writes only record bodies, and a shared
 * template adds the line number, the closing zero byte and the end marker. Fixed seeds make equal
 * sizes give equal bytes.
 */
#include "bench/source_generator.h"

#include <cstdint>
#include <random>

namespace z80::bench {

namespace {

// The pick() arguments below repeat these arrays' lengths as plain numbers, so change both
// together.
const char* const kLabels[] = {"START", "LOOP", "NEXT", "DRAW", "WAIT", "SPRITE"};
const char* const kShortComments[] = {"; wait for the beam", "; next row", "; restore registers",
                                      "; count down"};
const char* const kOperands[] = {"(IX+12),#1F", "#4000", "(HL)", "LOOP-1", "#FF,(C)"};
const char* const kLongComments[] = {"; wait for the next frame", "; copy the row down",
                                     "; keep the old value", "; one more time round"};

// Records of about `size` bytes in all, numbered 10, 20, ... 30000 and round again, each
// body written by writeBody(source, pick), then the end marker.
template <class WriteBody>
std::string generateRecords(std::size_t size, unsigned seed, WriteBody writeBody) {
    std::mt19937 random(seed);
    auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    std::string source;
    source.reserve(size + 64);
    // Size is tested before each record, so the last one may run past it and the marker adds two
    // bytes more; size 0 gives the marker alone.
    for (unsigned line = 10; source.size() < size; line = line >= 30000 ? 10 : line + 10) {
        source += static_cast<char>(line & 0xFF);
        source += static_cast<char>((line >> 8) & 0x7F);
        writeBody(source, pick);
        source += '\0';
    }
    source += "\xFF\xFF";
    return source;
}

}  // namespace

std::string generateSource(std::size_t size) {
    return generateRecords(size, 42, [](std::string& source, auto& pick) {
        if (pick(6) == 0) {
            source += kLabels[pick(6)];
            source += static_cast<char>(pick(9) + '0');
        }
        source += '\x0A';                                 // tab
        // Gives 0x80 to 0xE5, so a token byte is never the zero that ends a record.
        source += static_cast<char>(0x80 + pick(102));    // mnemonic
        // Steps of three: 0x80, 0x83, up to 0x95.
        source += static_cast<char>(0x80 + pick(8) * 3);  // register
        if (pick(2)) {
            source += ',';
            if (pick(2)) {
                source += static_cast<char>(0x80 + pick(102));
            } else {
                source += '#';
                source += std::to_string(pick(0x10000));
            }
        }
        if (pick(5) == 0) {
            source += '\x0A';
            source += kShortComments[pick(4)];
        }
    });
}

std::string generateSparseSource(std::size_t size) {
    return generateRecords(size, 7, [](std::string& source, auto& pick) {
        source += '\x0A';
        // The body's one byte above ASCII.
        source += static_cast<char>(0x80 + pick(102));
        source += kOperands[pick(5)];
        source += '\x0A';
        source += kLongComments[pick(4)];
    });
}

}  // namespace z80::bench
