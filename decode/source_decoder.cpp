#include "source_decoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>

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
    RecordDecoder(bool includeLineNumbers, DecodeResult& result)
        : result_(result), tables_(buildSlotTables()), kernel_(activeRecordKernel()) {
        state_.includeLineNumbers = includeLineNumbers;
    }

    // Decodes one block; false once the end marker has been met (the rest is never read).
    bool decodeBlock(const std::uint8_t* bytes, std::size_t count) {
        reserve(kernelRoomFor(count));
        char* out = kernel_(tables_, state_, bytes, count, buffer_.data() + used_);
        used_ = static_cast<std::size_t>(out - buffer_.data());
        result_.lineCount = state_.lineCount;
        return state_.where != RecordPlace::Ended;
    }

    void finish() {
        reserve(32);
        char* out = finishRecords(tables_, state_, buffer_.data() + used_);
        used_ = static_cast<std::size_t>(out - buffer_.data());
        result_.lineCount = state_.lineCount;
        flush();
    }

  private:
    static constexpr std::size_t kCapacity = kernelRoomFor(kBlockSize);

    void reserve(std::size_t room) {
        if (kCapacity - used_ < room) flush();
    }
    void flush() {
        result_.text.append(buffer_.data(), used_);
        used_ = 0;
    }

    DecodeResult& result_;
    const SlotTables& tables_;
    const RecordKernel kernel_;  // chosen once per decode
    RecordState state_;
    std::size_t used_ = 0;
    std::array<char, kCapacity> buffer_;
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
void decodeWith(ReadBlock readBlock, bool includeLineNumbers, DecodeResult& result) {
    try {
        RecordDecoder decoder(includeLineNumbers, result);
        std::array<std::uint8_t, kBlockSize> block;
        for (;;) {
            const std::ptrdiff_t got = readBlock(block.data(), block.size(), result.reason);
            if (got < 0) result.status = DecodeStatus::ReadError;
            if (got <= 0) break;
            if (!decoder.decodeBlock(block.data(), static_cast<std::size_t>(got))) break;
        }
        decoder.finish();
    } catch (const std::bad_alloc&) {
        result.status = DecodeStatus::ReadError;
        result.reason = "not enough memory for the decoded text";
    }
}

}  // namespace

DecodeResult decodeSourceFile(const std::string& path, bool includeLineNumbers) {
    DecodeResult result;
    File file = File::openSourceForReading(path, result.reason);
    if (!file.isOpen()) {
        result.status = DecodeStatus::CannotOpen;
        return result;
    }
    reserveText(result.text, file.size());
    decodeWith([&file](std::uint8_t* buffer, std::size_t size,
                       std::string& reason) { return file.read(buffer, size, reason); },
               includeLineNumbers, result);
    std::string ignored;  // nothing was written, so closing cannot lose anything
    file.close(ignored);
    return result;
}

DecodeResult decodeSourceBytes(const std::string& bytes, bool includeLineNumbers) {
    DecodeResult result;
    reserveText(result.text, static_cast<std::int64_t>(bytes.size()));
    std::size_t offset = 0;
    decodeWith(
        [&](std::uint8_t* buffer, std::size_t size, std::string&) {
            const std::size_t n = std::min(size, bytes.size() - offset);
            std::memcpy(buffer, bytes.data() + offset, n);
            offset += n;
            return static_cast<std::ptrdiff_t>(n);
        },
        includeLineNumbers, result);
    return result;
}

}  // namespace z80
