#include "decode/source_decoder.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "decode/packed_text.h"

namespace z80 {
namespace {

// Pieces of about 256 KiB: few enough calls of the sink, and small enough to stay in the
// processor's cache between decoding and copying them out. Page-aligned, since the
// system copies from a page-aligned buffer several times faster.
constexpr std::size_t kCapacity = 256u << 10;
constexpr std::align_val_t kBufferAlignment{4096};
static_assert(kCapacity >= kernelRoomFor(kSourceBlockSize) + 32);

// Buffers are kept from source to source: a new one would be mapped and faulted in afresh
// for every small file of a batch. (Not thread_local: MinGW's thread exit runs such
// destructors after the thread's storage is gone.)
class BufferPool {
  public:
    BufferPool() = default;
    BufferPool(const BufferPool&) = delete;
    BufferPool& operator=(const BufferPool&) = delete;
    ~BufferPool() {
        for (char* buffer : free_) ::operator delete(buffer, kBufferAlignment);
    }
    char* take() {
        {
            const std::lock_guard lock(mutex_);
            if (!free_.empty()) {
                char* buffer = free_.back();
                free_.pop_back();
                return buffer;
            }
        }
        return static_cast<char*>(::operator new(kCapacity, kBufferAlignment));
    }
    void give(char* buffer) {
        const std::lock_guard lock(mutex_);
        free_.push_back(buffer);
    }

  private:
    std::mutex mutex_;
    std::vector<char*> free_;
};

BufferPool& bufferPool() {
    static BufferPool pool;
    return pool;
}

}  // namespace

SourceDecoder::SourceDecoder(bool includeLineNumbers, TextSink sink, RecordKernel kernel)
    : sink_(std::move(sink)),
      tables_(buildPackedTextTables()),
      decodeRecords_(kernel.decodeRecords),
      buffer_(bufferPool().take()) {
    state_.includeLineNumbers = includeLineNumbers;
}

SourceDecoder::~SourceDecoder() {
    bufferPool().give(buffer_);
}

void SourceDecoder::flush() {
    if (used_ > 0 && !refused_ && !sink_(buffer_, used_)) refused_ = true;
    used_ = 0;
}

void SourceDecoder::reserve(std::size_t room) {
    if (kCapacity - used_ < room) flush();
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
    return !refused_ && state_.where != RecordPlace::Ended;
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
    result.lineCount = decoder.lineCount();
    result.endsInsideLine = decoder.endsInsideLine();
    return result;
}

}  // namespace z80
