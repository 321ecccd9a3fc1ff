#include "decode/chunk_join.h"

#include <cstring>

namespace z80 {
namespace {

// The offset after the first zero byte of bytes[from, size), or size when there is none.
std::size_t afterZero(const std::uint8_t* bytes, std::size_t size, std::size_t from) {
    if (from >= size) return size;
    const void* zero = std::memchr(bytes + from, 0, size - from);
    if (zero == nullptr) return size;
    return static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - bytes) + 1;
}

// Where the record after the one that starts at start starts: past its line number and its
// body's terminator. The end marker is not looked for: a parse that meets it stops there,
// and its decoder sees it.
std::size_t nextRecordStart(const std::uint8_t* bytes, std::size_t size, std::size_t start) {
    return afterZero(bytes, size, start + 2);
}

struct Meeting {
    std::size_t at;             // the first record start the two parses share, or the chunk's size
    std::size_t recordsBefore;  // the records of the guessed parse before it
};

// Walks the record starts of the sequential parse (from truth) and of the guessed one
// side by side to the first they share.
Meeting findMeeting(const std::uint8_t* bytes, std::size_t size, std::size_t truth,
                    std::size_t guess) {
    std::size_t records = 0;
    while (truth < size && guess < size) {
        if (truth == guess) return {truth, records};
        if (truth < guess) {
            truth = nextRecordStart(bytes, size, truth);
        } else {
            guess = nextRecordStart(bytes, size, guess);
            ++records;
        }
    }
    return {size, records};
}

// Where the text of a parse's first records ends: after as many line ends, since no text of
// a body byte holds one.
std::size_t afterLines(const DecodedText& text, std::size_t lines) {
    std::size_t at = 0;
    for (; lines > 0; --lines) at = text.find('\n', at) + 1;
    return at;
}

}  // namespace

std::size_t guessRecordStart(const std::uint8_t* bytes, std::size_t size, bool firstChunk) {
    return firstChunk ? 0 : afterZero(bytes, size, 0);
}

void decodeFromGuess(const std::uint8_t* bytes, std::size_t size, std::size_t guess,
                     bool includeLineNumbers, GuessedChunk& chunk, RecordKernel kernel,
                     DecoderBuffer* buffer) {
    chunk.guess = guess;
    chunk.text.clear();
    // Room for the text of a typical source, so that it is seldom copied as it grows.
    chunk.text.reserve((size - guess) * 3 + 64);
    SourceDecoder decoder(
        includeLineNumbers,
        [&chunk](const char* data, std::size_t count) {
            chunk.text.append(data, count);
            return true;
        },
        kernel, buffer);
    decoder.feed(bytes + guess, size - guess);
    decoder.flush();
    chunk.end = decoder.state();
}

ChunkJoin::ChunkJoin(bool includeLineNumbers, TextSink sink, RecordKernel kernel,
                     DecoderBuffer* buffer)
    : decoder_(includeLineNumbers, std::move(sink), kernel, buffer) {}

bool ChunkJoin::feed(const std::uint8_t* bytes, std::size_t size) {
    bytesDecodedHere_ += size;
    return decoder_.feed(bytes, size);
}

bool ChunkJoin::join(const std::uint8_t* bytes, std::size_t size, const GuessedChunk& chunk) {
    const RecordState& state = decoder_.state();
    if (state.where == RecordPlace::Ended || decoder_.sinkRefused()) return false;
    // The sequential parse's first record start in the chunk: after the record that runs
    // into it, if one does.
    const std::size_t truth =
        state.where == RecordPlace::NumberLow
            ? 0
            : afterZero(bytes, size, state.where == RecordPlace::NumberHigh ? 1 : 0);
    Meeting meeting = findMeeting(bytes, size, truth, chunk.guess);
    // A guessed parse that met an end marker has no records after it.
    if (chunk.end.where == RecordPlace::Ended && meeting.recordsBefore > chunk.end.lineCount)
        meeting.at = size;
    // Up to the meeting the text is this parse's own.
    if (!feed(bytes, meeting.at)) return false;
    if (meeting.at == size) return true;
    const std::size_t from = afterLines(chunk.text, meeting.recordsBefore);
    if (!decoder_.put(chunk.text.data() + from, chunk.text.size() - from)) return false;
    RecordState next = chunk.end;
    next.lineCount = decoder_.lineCount() + chunk.end.lineCount - meeting.recordsBefore;
    decoder_.continueFrom(next);
    ++chunksTaken_;
    return next.where != RecordPlace::Ended;
}

}  // namespace z80
