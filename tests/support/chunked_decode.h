#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "decode/kernel_table.h"
#include "decode/source_decoder.h"

// Decodes a source in memory as the decode of a file on several threads does, one chunk
// after another: each chunk from its own guessed record start, then all joined in order.

namespace z80::test {

struct ChunkedDecode {
    DecodeResult result;
    std::size_t chunks = 0;
    std::size_t chunksTaken = 0;       // whose text came from their own parse
    std::size_t bytesDecodedHere = 0;  // decoded by the join itself
};

// The chunks are the bytes between cuts (ascending offsets into source), each in memory of
// its own exact size, so that a sanitizer sees any read outside it.
ChunkedDecode decodeInChunks(const std::string& source, const std::vector<std::size_t>& cuts,
                             bool includeLineNumbers, RecordKernel kernel = bestKernel());

}  // namespace z80::test
