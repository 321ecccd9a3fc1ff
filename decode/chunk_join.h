#pragma once

// A source decoded in chunks at once, each on its own from a guessed record start, and
// joined in order into exactly the text of the one sequential parse.
//
// Where a record starts cannot be known from an arbitrary offset (a line number may hold
// 00 bytes, a body FF FF after a zero), but two parses that start at different places
// agree from the first record start they share on, and real sources make them meet within
// a record or two. So each chunk but the first is decoded from the byte after its first
// zero byte, and the join takes its text from the first record start where the parse of
// the chunks before it lands on one of the chunk's own; the records before that it decodes
// itself, and all of the chunk where the two never meet (a file of zeros offset by one).
// Nothing here knows threads or files: whoever decodes the chunks at once does that.

#include <cstddef>
#include <cstdint>

#include "decode/decoded_text.h"
#include "decode/kernel_table.h"
#include "decode/source_decoder.h"

namespace z80 {

// Where a chunk's own parse begins: at 0 for the first chunk of a source; else after the
// chunk's first zero byte, or at its end when it has none.
std::size_t guessRecordStart(const std::uint8_t* bytes, std::size_t size, bool firstChunk);

// The text of a chunk's bytes from a guessed record start to the chunk's end.
struct GuessedChunk {
    std::size_t guess = 0;  // the offset in the chunk where its parse began
    DecodedText text;
    RecordState end;  // where the parse stood at the chunk's end; lineCount: records begun
};

// Decodes bytes[guess, size) into chunk as if a record started at guess, keeping the room
// its text had (for a caller that decodes chunk after chunk). buffer as SourceDecoder's.
void decodeFromGuess(const std::uint8_t* bytes, std::size_t size, std::size_t guess,
                     bool includeLineNumbers, GuessedChunk& chunk,
                     RecordKernel kernel = bestKernel(), DecoderBuffer* buffer = nullptr);

// The sequential parse of a source given chunk by chunk, in order, with each chunk's
// guessed parse: the text goes to the sink as SourceDecoder's does, byte for byte the
// same.
class ChunkJoin {
  public:
    ChunkJoin(bool includeLineNumbers, TextSink sink, RecordKernel kernel = bestKernel(),
              DecoderBuffer* buffer = nullptr);

    // The next chunk of the source, bytes[0, size), and its guessed parse (from
    // decodeFromGuess on the same bytes); false once nothing more is wanted, as
    // SourceDecoder::feed.
    bool join(const std::uint8_t* bytes, std::size_t size, const GuessedChunk& chunk);

    // The end of the source, as SourceDecoder::finish.
    void finish() { decoder_.finish(); }

    std::size_t lineCount() const { return decoder_.lineCount(); }
    bool endsInsideLine() const { return decoder_.endsInsideLine(); }
    bool sinkRefused() const { return decoder_.sinkRefused(); }

    // How many chunks' texts were taken from their own parse, and how many bytes the join
    // decoded itself: for tests and benchmarks to see that the guesses pay.
    std::size_t chunksTaken() const { return chunksTaken_; }
    std::size_t bytesDecodedHere() const { return bytesDecodedHere_; }

  private:
    bool feed(const std::uint8_t* bytes, std::size_t size);

    SourceDecoder decoder_;
    std::size_t chunksTaken_ = 0;
    std::size_t bytesDecodedHere_ = 0;
};

}  // namespace z80
