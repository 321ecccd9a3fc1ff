#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "decode/decoded_text.h"
#include "decode/kernel_table.h"

namespace z80 {

// Takes each filled piece of the text in turn, while decoding goes on; false stops it.
using TextSink = std::function<bool(const char* data, std::size_t size)>;

// The streaming decoder: source bytes go in as they arrive, in pieces of any size, and
// the text comes out into the sink in pieces of about 256 KiB, so memory stays the same
// whatever the size of the source. Knows nothing of where the bytes come from.
class SourceDecoder {
  public:
    // Decodes with kernel, a row of builtKernels() that runs here.
    SourceDecoder(bool includeLineNumbers, TextSink sink, RecordKernel kernel = bestKernel());
    ~SourceDecoder();
    SourceDecoder(const SourceDecoder&) = delete;
    SourceDecoder& operator=(const SourceDecoder&) = delete;

    // Decodes the next bytes of the source; false once nothing more is wanted: the end
    // marker has been met (the rest is never looked at) or the sink refused a piece.
    bool feed(const std::uint8_t* bytes, std::size_t count);

    // Hands what is decoded so far to the sink, for a source that is slow to arrive.
    void flush();

    // The end of the source. It acts as a zero byte inside a record, so a record cut
    // short still ends its line; a lone byte left for a line number is that number with
    // a high byte 0. Hands the rest of the text to the sink.
    void finish();

    std::size_t lineCount() const { return state_.lineCount; }
    // Whether the source stopped inside a record (known once finished): cut short, perhaps.
    bool endsInsideLine() const { return endsInsideLine_; }
    bool sinkRefused() const { return refused_; }

  private:
    void decodeBlock(const std::uint8_t* bytes, std::size_t count);
    void reserve(std::size_t room);

    TextSink sink_;
    const PackedTextTables& tables_;
    const DecodeRecordsFunction decodeRecords_;
    RecordState state_;
    std::size_t used_ = 0;
    bool refused_ = false;
    bool endsInsideLine_ = false;
    char* const buffer_;
};

enum class DecodeStatus {
    Decoded,     // the whole source was read (up to its end or its end marker)
    CannotOpen,  // nothing was read: missing, not a regular file, no permission, in use
    ReadError,   // a read failed inside the source; text holds what was decoded before it
    Stopped,     // the sink refused a piece of text (it knows why); decoding stopped there
};

struct DecodeResult {
    DecodeStatus status = DecodeStatus::Decoded;
    DecodedText text;
    std::size_t lineCount = 0;    // records decoded, one text line each
    bool endsInsideLine = false;  // the source stopped inside a record: cut short, perhaps
    std::string reason;           // why, when status is not Decoded
};

// Decodes a whole source already in memory, in the same blocks a file is read in (for
// tests, fuzzing and small sources).
DecodeResult decodeSourceBytes(const std::string& bytes, bool includeLineNumbers,
                               RecordKernel kernel = bestKernel());

}  // namespace z80
