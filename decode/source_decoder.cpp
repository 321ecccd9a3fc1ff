/*
 * Turns record bytes into text in a fixed buffer and hands that text to a sink. Input is cut into
 * blocks, and before each one the buffer is flushed if it lacks the kernel's worst-case room, so
 * the kernel needs no bounds checks of its own. Record state carries over between blocks, so a
 * record may be split anywhere. Once the sink refuses, it is not called again.
 */
#include "decode/source_decoder.h"

#include <algorithm>
#include <new>
#include <utility>

#include "decode/packed_text.h"

namespace z80 {
namespace {

constexpr std::align_val_t kBufferAlignment{4096};
// An emptied buffer must hold one full block's output, since reserve can do no more than flush.
static_assert(DecoderBuffer::kSize >= kernelRoomFor(kSourceBlockSize) + 32);

}  // namespace

DecoderBuffer::DecoderBuffer()
    : data_(static_cast<char*>(::operator new(kSize, kBufferAlignment))) {}

DecoderBuffer::~DecoderBuffer() {
    // Memory from the aligned new must be released with the same alignment. A moved-from buffer
    // holds null.
    if (data_ != nullptr) ::operator delete(data_, kBufferAlignment);
}

DecoderBuffer::DecoderBuffer(DecoderBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)) {}

DecoderBuffer& DecoderBuffer::operator=(DecoderBuffer&& other) noexcept {
    if (this != &other) {
        if (data_ != nullptr) ::operator delete(data_, kBufferAlignment);
        data_ = std::exchange(other.data_, nullptr);
    }
    return *this;
}

// A buffer passed in is borrowed and must outlive the decoder. Otherwise ownBuffer_ is filled
// here, so it must be declared before buffer_.
SourceDecoder::SourceDecoder(bool includeLineNumbers, TextSink sink, RecordKernel kernel,
                             DecoderBuffer* buffer)
    : sink_(std::move(sink)),
      tables_(buildPackedTextTables()),
      decodeRecords_(kernel.decodeRecords),
      buffer_(buffer != nullptr ? buffer->data() : ownBuffer_.emplace().data()) {
    state_.includeLineNumbers = includeLineNumbers;
}

SourceDecoder::~SourceDecoder() = default;

void SourceDecoder::flush() {
    if (used_ > 0 && !refused_ && !sink_(buffer_, used_)) refused_ = true;
    // Reset even after a refusal: the text is dropped, but later writes still have room.
    used_ = 0;
}

void SourceDecoder::reserve(std::size_t room) {
    if (DecoderBuffer::kSize - used_ < room) flush();
}

void SourceDecoder::decodeBlock(const std::uint8_t* bytes, std::size_t count) {
    reserve(kernelRoomFor(count));
    char* out = decodeRecords_(tables_, state_, bytes, count, buffer_ + used_);
    used_ = static_cast<std::size_t>(out - buffer_);
}

bool SourceDecoder::feed(const std::uint8_t* bytes, std::size_t count) {
    while (count > 0 && !refused_ && state_.where != RecordPlace::Ended) {
        const std::size_t n = std::min(count, kSourceBlockSize);
        decodeBlock(bytes, n);
        bytes += n;
        count -= n;
    }
    // False means more input is pointless: the sink refused or the end marker was read.
    return !refused_ && state_.where != RecordPlace::Ended;
}

bool SourceDecoder::put(const char* data, std::size_t size) {
    // Decoded text still waiting must reach the sink before data does.
    flush();
    if (size > 0 && !refused_ && !sink_(data, size)) refused_ = true;
    return !refused_;
}

void SourceDecoder::continueFrom(const RecordState& state) {
    const bool includeLineNumbers = state_.includeLineNumbers;
    state_ = state;
    state_.includeLineNumbers = includeLineNumbers;
}

void SourceDecoder::finish() {
    endsInsideLine_ = state_.where == RecordPlace::NumberHigh || state_.where == RecordPlace::Body;
    reserve(32);
    char* out = finishRecords(tables_, state_, buffer_ + used_);
    used_ = static_cast<std::size_t>(out - buffer_);
    flush();
}

DecodeResult decodeSourceBytes(const std::string& bytes, bool includeLineNumbers,
                               RecordKernel kernel) {
    DecodeResult result;
    result.text.reserve(bytes.size() * 2 + 64);
    SourceDecoder decoder(
        includeLineNumbers,
        [&result](const char* data, std::size_t size) {
            result.text.append(data, size);
            return true;
        },
        kernel);
    decoder.feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    decoder.finish();
    // Read after finish, which may begin one last line and count it.
    result.lineCount = decoder.lineCount();
    result.endsInsideLine = decoder.endsInsideLine();
    return result;
}

}  // namespace z80
