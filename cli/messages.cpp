/*
 * Turns paths and errors into the lines shown on standard error, and writes them. shownPath walks
 * a path one UTF-8 sequence at a time, with utf8Length telling whole characters from stray bytes,
 * and both forms of messageLine pass their path through it. The text after the path is added as it
 * comes, so whoever quotes an argument there must escape it first.
 */
#include "cli/messages.h"

#include <cstdio>

namespace z80::cli {
namespace {

// Length of the well-formed UTF-8 sequence at text[i], or 0.
std::size_t utf8Length(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        least = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes.
    unsigned code = lead & (0x3Fu >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i + k) & 0x3Fu);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // An overlong form is refused by its value: E0 80 80 decodes to 0, below the 0x800 that three
    // bytes must reach.
    if (code < least || code > 0x10FFFF || surrogate) return 0;
    return length;
}

}  // namespace

std::string shownPath(const std::string& path) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(path.size());
    for (std::size_t i = 0; i < path.size();) {
        const auto b = static_cast<unsigned char>(path[i]);
        std::size_t length = b < 0x80 ? 1 : utf8Length(path, i);
        // U+0080 to U+009F are the C1 controls (CSI among them), encoded C2 80 to C2 9F.
        const bool control =
            b < 0x20 || b == 0x7F ||
            (length == 2 && b == 0xC2 && static_cast<unsigned char>(path[i + 1]) < 0xA0);
        if (length == 0 || control) {
            // Only one byte of a malformed sequence is escaped, so that a good character starting
            // at the next byte is still shown.
            if (length == 0) length = 1;
            for (std::size_t k = 0; k < length; ++k) {
                const auto c = static_cast<unsigned char>(path[i + k]);
                shown += "\\x";
                shown += kDigits[c >> 4];
                shown += kDigits[c & 15];
            }
        } else {
            shown.append(path, i, length);
        }
        i += length;
    }
    return shown;
}

std::string messageLine(const std::string& path, const std::string& text) {
    return "z80recode-cli: " + shownPath(path) + ": " + text + "\n";
}

std::string messageLine(const std::string& path, const FileError& error) {
    return messageLine(path, textOf(error));
}

void printError(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void printOutOfMemory() {
    static constexpr char kText[] = "z80recode-cli: out of memory\n";
    std::fwrite(kText, 1, sizeof kText - 1, stderr);
    std::fflush(stderr);
}

}  // namespace z80::cli
