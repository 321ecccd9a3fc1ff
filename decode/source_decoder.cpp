#include "source_decoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <vector>

#include "file_access.h"
#include "record_kernel.h"
#include "slot_tables.h"

namespace z80 {
namespace {

constexpr std::size_t kBlockSize = 4096;

// Decodes the file block by block. A record may run across any number of blocks, so
// where the last block stopped inside a record is kept between blocks.
class RecordDecoder {
  public:
    RecordDecoder(bool includeLineNumbers, DecodeResult& result, const TextSink& sink)
        : result_(result),
          sink_(sink),
          tables_(buildSlotTables()),
          kernel_(activeRecordKernel()),
          buffer_(bufferPool().take()) {
        state_.includeLineNumbers = includeLineNumbers;
    }
    ~RecordDecoder() { bufferPool().give(buffer_); }
    RecordDecoder(const RecordDecoder&) = delete;
    RecordDecoder& operator=(const RecordDecoder&) = delete;

    // Hands what is decoded so far to the sink.
    void flush() {
        if (used_ > 0 && !stopped_ && !sink_(buffer_, used_)) stopped_ = true;
        used_ = 0;
    }

    // False once the sink has refused a piece: nothing more is worth decoding.
    bool sinkTakes() const { return !stopped_; }

    // Decodes one block; false once the end marker has been met (the rest is never read).
    bool decodeBlock(const std::uint8_t* bytes, std::size_t count) {
        reserve(kernelRoomFor(count));
        char* out = kernel_(tables_, state_, bytes, count, buffer_ + used_);
        used_ = static_cast<std::size_t>(out - buffer_);
        result_.lineCount = state_.lineCount;
        return state_.where != RecordPlace::Ended;
    }

    // The end of the file acts as a zero byte inside a record, so a record cut short still
    // ends its line; a lone byte left for a line number is that number with a high byte 0.
    void finish() {
        result_.endsInsideLine =
            state_.where == RecordPlace::NumberHigh || state_.where == RecordPlace::Body;
        reserve(32);
        char* out = finishRecords(tables_, state_, buffer_ + used_);
        used_ = static_cast<std::size_t>(out - buffer_);
        result_.lineCount = state_.lineCount;
        flush();
    }

  private:
    // Pieces of about 256 KiB: few enough calls of the sink, and small enough to stay in
    // the processor's cache between decoding and copying them out. Page-aligned, since
    // the system copies from a page-aligned buffer several times faster.
    static constexpr std::size_t kCapacity = 256u << 10;
    static constexpr std::align_val_t kBufferAlignment{4096};
    static_assert(kCapacity >= kernelRoomFor(kBlockSize) + 32);

    // Buffers are kept from file to file: a new one would be mapped and faulted in
    // afresh for every small file of a batch. (Not thread_local: MinGW's thread exit runs
    // such destructors after the thread's storage is gone.)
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
    static BufferPool& bufferPool() {
        static BufferPool pool;
        return pool;
    }

    void reserve(std::size_t room) {
        if (kCapacity - used_ < room) flush();
    }

    DecodeResult& result_;
    const TextSink& sink_;
    const SlotTables& tables_;
    const RecordKernel kernel_;  // chosen once per decode
    RecordState state_;
    std::size_t used_ = 0;
    bool stopped_ = false;
    char* const buffer_;
};

// Room for the text of a source of inputSize bytes, so that a typical file is decoded
// without the text being copied as it grows. Untouched room costs no memory.
void reserveText(DecodedText& text, std::int64_t inputSize) {
    if (inputSize <= 0) return;
    try {
        text.reserve(static_cast<std::size_t>(inputSize) * 2 + 64);
        if (text.capacity() >= (4u << 20)) preferLargePages(text.data(), text.capacity());
    } catch (const std::exception&) {
        // Too large to reserve at once: the text grows as it needs instead.
    }
}

// Feeds 4096-byte blocks from readBlock to the decoder. A failed read ends decoding like
// the end of the file, and is reported with what was decoded before it.
template <class ReadBlock>
void decodeWith(ReadBlock readBlock, bool includeLineNumbers, const TextSink& sink,
                DecodeResult& result) {
    try {
        RecordDecoder decoder(includeLineNumbers, result, sink);
        std::array<std::uint8_t, kBlockSize> block;
        for (;;) {
            const std::ptrdiff_t got = readBlock(block.data(), block.size(), result.reason);
            if (got < 0) result.status = DecodeStatus::ReadError;
            if (got <= 0) break;
            if (!decoder.decodeBlock(block.data(), static_cast<std::size_t>(got))) break;
            // A short read means a pipe or terminal that is slow to fill: what is decoded
            // so far goes out now rather than when the buffer is full.
            if (static_cast<std::size_t>(got) < block.size()) decoder.flush();
            if (!decoder.sinkTakes()) break;
        }
        decoder.finish();
        if (!decoder.sinkTakes()) result.status = DecodeStatus::Stopped;
    } catch (const std::bad_alloc&) {
        result.status = DecodeStatus::ReadError;
        result.reason = "not enough memory for the decoded text";
    }
}

// A sink that keeps the whole text, for callers that show it.
TextSink keepingSink(DecodedText& text) {
    return [&text](const char* data, std::size_t size) {
        text.append(data, size);
        return true;
    };
}

// Decodes a file just opened; one that could not be opened (its reason in result) is
// reported as such.
DecodeResult decodeOpenFile(File& file, bool includeLineNumbers, const TextSink& sink,
                            DecodeResult result) {
    if (!file.isOpen()) {
        result.status = DecodeStatus::CannotOpen;
        return result;
    }
    decodeWith([&file](std::uint8_t* buffer, std::size_t size,
                       std::string& reason) { return file.read(buffer, size, reason); },
               includeLineNumbers, sink, result);
    std::string ignored;  // nothing was written, so closing cannot lose anything
    file.close(ignored);
    return result;
}

}  // namespace

DecodeResult decodeSourceFile(const std::string& path, bool includeLineNumbers,
                              const TextSink& sink) {
    DecodeResult result;
    File file = File::openSourceForReading(path, result.reason);
    return decodeOpenFile(file, includeLineNumbers, sink, std::move(result));
}

DecodeResult decodeSourceFile(const std::string& path, bool includeLineNumbers) {
    DecodeResult result;
    File file = File::openSourceForReading(path, result.reason);
    DecodedText text;
    if (file.isOpen()) reserveText(text, file.size());
    result = decodeOpenFile(file, includeLineNumbers, keepingSink(text), std::move(result));
    result.text = std::move(text);
    return result;
}

DecodeResult decodeStandardInput(bool includeLineNumbers, const TextSink& sink) {
    DecodeResult result;
    File input = File::standardInput(result.reason);
    return decodeOpenFile(input, includeLineNumbers, sink, std::move(result));
}

DecodeResult decodeSourceBytes(const std::string& bytes, bool includeLineNumbers) {
    DecodeResult result;
    DecodedText text;
    reserveText(text, static_cast<std::int64_t>(bytes.size()));
    std::size_t offset = 0;
    decodeWith(
        [&](std::uint8_t* buffer, std::size_t size, std::string&) {
            const std::size_t n = std::min(size, bytes.size() - offset);
            std::memcpy(buffer, bytes.data() + offset, n);
            offset += n;
            return static_cast<std::ptrdiff_t>(n);
        },
        includeLineNumbers, keepingSink(text), result);
    result.text = std::move(text);
    return result;
}

}  // namespace z80
