#include "source_decoder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <new>

#include "file_access.h"
#include "token_table.h"

namespace z80 {
namespace {

constexpr std::size_t kBlockSize = 4096;

// Token texts packed for the hot loop: every text fits in 8 bytes, so a lookup copies a
// whole slot and then advances by the text's real length.
struct PackedTable {
    std::array<std::array<char, 8>, 256> text{};
    std::array<std::uint8_t, 256> length{};
};

const PackedTable& packedTable() {
    static const PackedTable packed = [] {
        PackedTable p;
        const TokenTable& table = buildTokenTable();
        for (std::size_t i = 0; i < 256; ++i) {
            std::memcpy(p.text[i].data(), table[i].data(), table[i].size());
            p.length[i] = static_cast<std::uint8_t>(table[i].size());
        }
        return p;
    }();
    return packed;
}

// Reads through a 4096-byte buffer, refilled block by block. Reading past the end, or
// after a failed read, gives 0 and is remembered: a cut-short file never reads garbage.
template <class ReadBlock>
class BlockReader {
  public:
    explicit BlockReader(ReadBlock readBlock) : readBlock_(readBlock) {}

    // True when no byte is left (the end of the file or a failed read).
    bool atEnd() { return pos_ == end_ && !refill(); }

    std::uint8_t readByte() {
        if (pos_ == end_ && !refill()) return 0;
        return buffer_[pos_++];
    }

    // The unread bytes of the current block, refilling first when it is used up; empty at
    // the end.
    const std::uint8_t* span(std::size_t& count) {
        if (pos_ == end_) refill();
        count = end_ - pos_;
        return buffer_.data() + pos_;
    }
    void skip(std::size_t count) { pos_ += count; }

    bool failed() const { return failed_; }
    const std::string& reason() const { return reason_; }

  private:
    bool refill() {
        if (ended_) return false;
        const std::ptrdiff_t got = readBlock_(buffer_.data(), buffer_.size(), reason_);
        if (got <= 0) {
            ended_ = true;
            failed_ = got < 0;
            return false;
        }
        pos_ = 0;
        end_ = static_cast<std::size_t>(got);
        return true;
    }

    ReadBlock readBlock_;
    std::array<std::uint8_t, kBlockSize> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    std::string reason_;
};

// Collects output in a small buffer and hands it to the text in large appends, so the
// hot loop writes to memory without a size check per byte.
class TextWriter {
  public:
    // Every input byte yields at most 8 output bytes; a slot copy may write 8 past that.
    static constexpr std::size_t kMaxPerByte = 8;
    static constexpr std::size_t kMaxLineStart = 8;  // "-32768 "
    static constexpr std::size_t kCapacity = kBlockSize * kMaxPerByte + 64;

    explicit TextWriter(DecodedText& text) : text_(text) {}
    ~TextWriter() { flush(); }

    // Makes room for the output of count more input bytes and returns where it goes.
    char* reserve(std::size_t count) {
        if (kCapacity - used_ < count * kMaxPerByte + kMaxLineStart + 8) flush();
        return buffer_.data() + used_;
    }
    void commit(char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }
    void flush() {
        text_.append(buffer_.data(), used_);
        used_ = 0;
    }

  private:
    DecodedText& text_;
    std::array<char, kCapacity> buffer_;
    std::size_t used_ = 0;
};

template <class ReadBlock>
void decodeRecords(BlockReader<ReadBlock>& reader, bool includeLineNumbers, DecodeResult& result) {
    const PackedTable& table = packedTable();
    TextWriter writer(result.text);
    while (!reader.atEnd()) {
        // A single byte left at the end gives that byte with a high byte of 0.
        const std::uint8_t low = reader.readByte();
        const std::uint8_t high = reader.readByte();
        const auto number = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
        if (number == -1) break;
        ++result.lineCount;
        if (includeLineNumbers) {
            char* out = writer.reserve(0);
            out = std::to_chars(out, out + 7, number).ptr;
            *out++ = ' ';
            writer.commit(out);
        }
        // The body runs to its zero byte; the end of the file counts as one.
        for (;;) {
            std::size_t count = 0;
            const std::uint8_t* bytes = reader.span(count);
            if (count == 0) break;
            char* out = writer.reserve(count);
            std::size_t i = 0;
            for (; i < count && bytes[i] != 0; ++i) {
                std::memcpy(out, table.text[bytes[i]].data(), 8);
                out += table.length[bytes[i]];
            }
            writer.commit(out);
            if (i < count) {
                reader.skip(i + 1);
                break;
            }
            reader.skip(count);
        }
        char* out = writer.reserve(0);
        *out++ = '\r';
        *out++ = '\n';
        writer.commit(out);
    }
}

template <class ReadBlock>
void decodeWith(ReadBlock readBlock, bool includeLineNumbers, DecodeResult& result) {
    BlockReader<ReadBlock> reader(readBlock);
    try {
        decodeRecords(reader, includeLineNumbers, result);
    } catch (const std::bad_alloc&) {
        result.status = DecodeStatus::ReadError;
        result.reason = "not enough memory for the decoded text";
        return;
    }
    if (reader.failed()) {
        result.status = DecodeStatus::ReadError;
        result.reason = reader.reason();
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
    decodeWith([&file](std::uint8_t* buffer, std::size_t size,
                       std::string& reason) { return file.read(buffer, size, reason); },
               includeLineNumbers, result);
    std::string ignored;  // nothing was written, so closing cannot lose anything
    file.close(ignored);
    return result;
}

DecodeResult decodeSourceBytes(const std::string& bytes, bool includeLineNumbers) {
    DecodeResult result;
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
