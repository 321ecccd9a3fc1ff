// Decodes arbitrary bytes and checks what must hold for any input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "source_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (bool numbers : {false, true}) {
        const z80::DecodeResult result = z80::decodeSourceBytes(bytes, numbers);
        const std::string& text = result.text;
        if (result.status != z80::DecodeStatus::Decoded) std::abort();
        if (text.find('\0') != std::string::npos) std::abort();
        // Every line ends in CR LF, and there is one line per record.
        std::size_t lines = 0;
        for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at) {
            if (at == 0 || text[at - 1] != '\r') std::abort();
            ++lines;
        }
        if (lines != result.lineCount) std::abort();
        if (!text.empty() && text.compare(text.size() - 2, 2, "\r\n") != 0) std::abort();
        // Text never outgrows eight bytes per input byte plus one line start.
        if (text.size() > size * 8 + 16) std::abort();
    }
    return 0;
}
