#include "bench/source_generator.h"

#include <cstdint>
#include <random>

namespace z80::bench {

std::string generateSource(std::size_t size) {
    std::mt19937 random(42);
    auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    static const char* const kLabels[] = {"START", "LOOP", "NEXT", "DRAW", "WAIT", "SPRITE"};
    static const char* const kComments[] = {"; wait for the beam", "; next row",
                                            "; restore registers", "; count down"};
    std::string source;
    source.reserve(size + 64);
    unsigned line = 10;
    while (source.size() < size) {
        source += static_cast<char>(line & 0xFF);
        source += static_cast<char>((line >> 8) & 0x7F);
        line = line >= 30000 ? 10 : line + 10;
        if (pick(6) == 0) {
            source += kLabels[pick(6)];
            source += static_cast<char>(pick(9) + '0');
        }
        source += '\x0A';                                 // tab
        source += static_cast<char>(0x80 + pick(102));    // mnemonic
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
            source += kComments[pick(4)];
        }
        source += '\0';
    }
    source += "\xFF\xFF";
    return source;
}

std::string generateSparseSource(std::size_t size) {
    std::mt19937 random(7);
    auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    static const char* const kOperands[] = {"(IX+12),#1F", "#4000", "(HL)", "LOOP-1", "#FF,(C)"};
    static const char* const kComments[] = {"; wait for the next frame", "; copy the row down",
                                            "; keep the old value", "; one more time round"};
    std::string source;
    source.reserve(size + 64);
    unsigned line = 10;
    while (source.size() < size) {
        source += static_cast<char>(line & 0xFF);
        source += static_cast<char>((line >> 8) & 0x7F);
        line = line >= 30000 ? 10 : line + 10;
        source += '\x0A';
        source += static_cast<char>(0x80 + pick(102));
        source += kOperands[pick(5)];
        source += '\x0A';
        source += kComments[pick(4)];
        source += '\0';
    }
    source += "\xFF\xFF";
    return source;
}

}  // namespace z80::bench
