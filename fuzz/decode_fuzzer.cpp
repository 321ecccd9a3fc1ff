// Decodes arbitrary bytes and checks what must hold for any input, that every kernel of
// the table gives the plain loop's text, also when the input comes in blocks of other
// sizes, and that decoding in chunks, each from a guessed record start, and joining them
// gives it too.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "decode/kernel_table.h"
#include "decode/source_decoder.h"
#include "tests/support/chunked_decode.h"
#include "tests/support/kernel_blocks.h"

namespace {

void checkText(const z80::DecodeResult& result, std::size_t size) {
    const std::string& text = result.text;
    if (result.sinkRefused) std::abort();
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

// Block sizes for the kernels, chosen by the input's last byte so that the fuzzer steers
// the cuts too: sizes around the vector kernels' chunk and reach, and odd ones.
std::vector<std::size_t> cutsFor(const std::string& bytes) {
    static constexpr std::size_t kSizes[] = {1, 2, 3, 5, 63, 64, 65, 79, 80, 95, 96, 97, 128, 200};
    const std::size_t pick = bytes.empty() ? 0 : static_cast<unsigned char>(bytes.back());
    std::vector<std::size_t> cuts;
    std::size_t at = 0;
    for (std::size_t i = pick;; ++i) {
        at += kSizes[i % std::size(kSizes)];
        if (at >= bytes.size()) break;
        cuts.push_back(at);
    }
    return cuts;
}

// Chunk boundaries for the join, chosen by the input's first byte: chunks of one size (from
// a single byte up), or cuts at pseudo-random points.
std::vector<std::size_t> chunkCutsFor(const std::string& bytes) {
    std::vector<std::size_t> cuts;
    if (bytes.empty()) return cuts;
    const auto pick = static_cast<unsigned char>(bytes.front());
    if (pick < 128) {
        const std::size_t size = 1 + pick % 64;
        for (std::size_t at = size; at < bytes.size(); at += size) cuts.push_back(at);
    } else {
        std::uint32_t random = pick * 2654435761u;
        for (std::size_t at = 0;;) {
            random = random * 1103515245u + 12345u;
            at += 1 + (random >> 16) % 97;
            if (at >= bytes.size()) break;
            cuts.push_back(at);
        }
    }
    return cuts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::size_t> cuts = cutsFor(bytes);
    for (bool numbers : {false, true}) {
        const z80::DecodeResult expected =
            z80::decodeSourceBytes(bytes, numbers, z80::kScalarKernel);
        checkText(expected, size);
        const z80::test::ChunkedDecode chunked =
            z80::test::decodeInChunks(bytes, chunkCutsFor(bytes), numbers);
        if (chunked.result.text != expected.text ||
            chunked.result.lineCount != expected.lineCount ||
            chunked.result.endsInsideLine != expected.endsInsideLine)
            std::abort();
        for (const z80::RecordKernel& kernel : z80::builtKernels()) {
            if (!kernel.runsHere()) continue;
            const z80::DecodeResult result = z80::decodeSourceBytes(bytes, numbers, kernel);
            if (result.text != expected.text || result.lineCount != expected.lineCount)
                std::abort();
            // The kernel alone, in blocks of its own exact size with guarded output room.
            const z80::test::BlockDecode blocks =
                z80::test::decodeInBlocks(kernel.decodeRecords, bytes, cuts, numbers);
            if (blocks.text != expected.text || blocks.lineCount != expected.lineCount ||
                !blocks.stayedInRoom)
                std::abort();
        }
    }
    return 0;
}
