#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "decode/decoded_text.h"
#include "decode/kernel_table.h"

namespace z80 {

// Takes each filled piece of the text in turn, while decoding goes on; false stops it.
using TextSink = std::function<bool(const char* data, std::size_t size)>;

// The room a decoder gathers its text in before handing it to the sink: pieces of about
// 256 KiB are few enough calls of the sink, and small enough to stay in the processor's
// cache between decoding and copying them out. Page-aligned, since the system copies from
// a page-aligned buffer several times faster. A caller that decodes source after source
// may lend one buffer to each decoder in turn, rather than have a new one mapped and
// faulted in for every source.
class DecoderBuffer {
  public:
    static constexpr std::size_t kSize = 256u << 10;

    DecoderBuffer();
    ~DecoderBuffer();
    DecoderBuffer(DecoderBuffer&& other) noexcept;
    DecoderBuffer& operator=(DecoderBuffer&& other) noexcept;
    DecoderBuffer(const DecoderBuffer&) = delete;
    DecoderBuffer& operator=(const DecoderBuffer&) = delete;

    char* data() const { return data_; }

  private:
    char* data_;
};

// The streaming decoder: source bytes go in as they arrive, in pieces of any size, and
// the text comes out into the sink in pieces of about 256 KiB, so memory stays the same
// whatever the size of the source. Knows nothing of where the bytes come from. The text is
// gathered in buffer, which must outlive the decoder, or in one of its own when there is
// none.
class SourceDecoder {
  public:
    // Decodes with kernel, a row of builtKernels() that runs here.
    SourceDecoder(bool includeLineNumbers, TextSink sink, RecordKernel kernel = bestKernel(),
                  DecoderBuffer* buffer = nullptr);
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

    // Hands text decoded elsewhere (of the bytes that follow those fed so far) to the sink,
    // after the text gathered here; false when the sink refuses it.
    bool put(const char* data, std::size_t size);

    // Goes on from state, where another parse of the same source stood after the text
    // put(): for a source decoded in parts, each on its own.
    void continueFrom(const RecordState& state);

    const RecordState& state() const { return state_; }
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
    std::optional<DecoderBuffer> ownBuffer_;  // when none is lent
    char* const buffer_;
};

// What decoding a source came to. Where the bytes came from, and whether reading them
// failed, is the reader's to tell.
struct DecodeResult {
    DecodedText text;
    std::size_t lineCount = 0;    // records decoded, one text line each
    bool endsInsideLine = false;  // the source stopped inside a record: cut short, perhaps
    bool sinkRefused = false;     // the sink refused a piece of text; decoding stopped there
};

// Decodes a whole source already in memory, in the same blocks a file is read in (for
// tests, fuzzing and small sources).
DecodeResult decodeSourceBytes(const std::string& bytes, bool includeLineNumbers,
                               RecordKernel kernel = bestKernel());

}  // namespace z80
