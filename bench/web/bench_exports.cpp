// The benchmark's way into a WebAssembly build of the decoder: the same generated source
// and the same memory decode as the native decode_bench, and the page's streaming path.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/memory_decode.h"
#include "bench/source_generator.h"
#include "decode/kernel_table.h"
#include "decode/source_decoder.h"

namespace {

std::string& source() {
    static std::string bytes;
    return bytes;
}

const std::uint8_t* sourceBytes() {
    return reinterpret_cast<const std::uint8_t*>(source().data());
}

}  // namespace

#define Z80_EXPORT extern "C" [[gnu::visibility("default"), gnu::used]]

// Makes decode_bench's source of size bytes, its dense one or its sparse one; returns
// where it is.
Z80_EXPORT const char* z80bench_generate(std::size_t size, int sparse) {
    source() = sparse ? z80::bench::generateSparseSource(size) : z80::bench::generateSource(size);
    source().resize(size);  // as decode_bench cuts it
    return source().data();
}

// The kernel alone, as decode_bench's "memory" figures; returns the lines decoded.
Z80_EXPORT std::size_t z80bench_decode_memory(int includeLineNumbers) {
    static std::vector<char> output(1u << 20);
    return z80::bench::decodeFromMemory(z80::bestKernel(), sourceBytes(), source().size(),
                                        includeLineNumbers != 0, output.data(), output.size());
}

// The streaming decoder fed 1 MiB slices, as the page's worker feeds it, the text handed
// to a sink that only counts it; returns the text's size.
Z80_EXPORT std::size_t z80bench_decode_stream(int includeLineNumbers) {
    std::size_t textSize = 0;
    z80::SourceDecoder decoder(includeLineNumbers != 0, [&textSize](const char*, std::size_t size) {
        textSize += size;
        return true;
    });
    constexpr std::size_t kSlice = 1u << 20;
    for (std::size_t at = 0; at < source().size(); at += kSlice) {
        const std::size_t count = std::min(kSlice, source().size() - at);
        if (!decoder.feed(sourceBytes() + at, count)) break;
        decoder.flush();
    }
    decoder.finish();
    return textSize;
}

Z80_EXPORT const char* z80bench_kernel() {
    return z80::bestKernel().name;
}
