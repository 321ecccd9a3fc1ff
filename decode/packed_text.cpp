#include "decode/packed_text.h"

#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>

#include "decode/token_table.h"

namespace z80 {
namespace {

PackedText pack(std::string_view text) {
    std::array<char, 8> bytes{};
    std::memcpy(bytes.data(), text.data(), text.size());
    bytes[7] = static_cast<char>(text.size());
    PackedText packed;
    std::memcpy(&packed, bytes.data(), 8);
    return packed;
}

std::unique_ptr<PackedTextTables> makePackedTextTables() {
    auto tables = std::make_unique<PackedTextTables>();
    const TokenTable& tokens = buildTokenTable();
    for (std::size_t i = 0; i < 256; ++i) tables->tokens[i] = pack(tokens[i]);
    // A zero byte ends the body and is never looked up as a token; in its place the
    // text it ends the line with, for kernels that write every special byte alike.
    tables->tokens[0] = pack("\r\n");
    for (std::size_t i = 0; i < 256; ++i) {
        std::uint8_t bytes[8];
        std::memcpy(bytes, &tables->tokens[i], 8);
        for (std::size_t k = 0; k < 8; ++k) tables->tokenPlanes[k][i] = bytes[k];
    }
    // Indexed by the two bytes as they stand in the file: 8000 to FFFF are the negative
    // numbers. FFFF is the end marker and is never looked up.
    for (std::size_t bits = 0; bits < 65536; ++bits) {
        const auto number = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
        char text[8];
        char* end = std::to_chars(text, text + 6, number).ptr;
        *end++ = ' ';
        tables->lineNumbers[bits] = pack({text, static_cast<std::size_t>(end - text)});
    }
    return tables;
}

}  // namespace

const PackedTextTables& buildPackedTextTables() {
    static const std::unique_ptr<PackedTextTables> tables = makePackedTextTables();
    return *tables;
}

}  // namespace z80
