/*
 * Cuts a source at the given offsets, decodes each piece from its guessed record start and passes
 * the pieces in order to one ChunkJoin. The join's sink gathers the text, and its counters are
 * read after finish().
 */
#include "tests/support/chunked_decode.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "decode/chunk_join.h"

namespace z80::test {

ChunkedDecode decodeInChunks(const std::string& source, const std::vector<std::size_t>& cuts,
                             bool includeLineNumbers, RecordKernel kernel) {
    // Kept from call to call: tests decode thousands of small sources.
    thread_local DecoderBuffer joinBuffer;
    thread_local DecoderBuffer buffer;
    ChunkedDecode decoded;
    ChunkJoin join(
        includeLineNumbers,
        [&decoded](const char* data, std::size_t size) {
            // The sink accepts everything, so the join never stops on its account.
            decoded.result.text.append(data, size);
            return true;
        },
        kernel, &joinBuffer);
    std::size_t from = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        // There is one chunk more than there are cuts, the last ending with the source. Cuts {3,
        // 3} in 8 bytes give sizes 3, 0 and 5; descending cuts would wrap the unsigned size.
        const std::size_t to = i < cuts.size() ? cuts[i] : source.size();
        const std::size_t size = to - from;
        const auto bytes = std::make_unique<std::uint8_t[]>(size);
        if (size != 0) std::memcpy(bytes.get(), source.data() + from, size);
        const std::size_t guess = guessRecordStart(bytes.get(), size, i == 0);
        GuessedChunk chunk;
        decodeFromGuess(bytes.get(), size, guess, includeLineNumbers, chunk, kernel, &buffer);
        ++decoded.chunks;
        // A chunk at which the join stops is already counted, and finish() still runs.
        if (!join.join(bytes.get(), size, chunk)) break;
        from = to;
    }
    join.finish();
    decoded.result.lineCount = join.lineCount();
    decoded.result.endsInsideLine = join.endsInsideLine();
    decoded.result.sinkRefused = join.sinkRefused();
    decoded.chunksTaken = join.chunksTaken();
    decoded.bytesDecodedHere = join.bytesDecodedHere();
    return decoded;
}

}  // namespace z80::test
