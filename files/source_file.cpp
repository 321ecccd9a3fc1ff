#include "files/source_file.h"

#include <array>
#include <cstdint>
#include <exception>
#include <new>

#include "files/file_access.h"

namespace z80 {
namespace {

// The source is read in the decoder's blocks: one page, which every file system serves
// well.
constexpr std::size_t kReadSize = kSourceBlockSize;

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

// Decodes a file just opened; one that could not be opened (its error in result) is
// reported as such.
SourceFileResult decodeOpenFile(File& file, bool includeLineNumbers, const TextSink& sink,
                                RecordKernel kernel, DecoderBuffer* buffer,
                                SourceFileResult result) {
    if (!file.isOpen()) {
        result.status = SourceFileStatus::CannotOpen;
        return result;
    }
    try {
        SourceDecoder decoder(includeLineNumbers, sink, kernel, buffer);
        std::array<std::uint8_t, kReadSize> block;
        for (;;) {
            const std::ptrdiff_t got = file.read(block.data(), block.size(), result.error);
            if (got < 0) result.status = SourceFileStatus::ReadError;
            if (got <= 0) break;
            if (!decoder.feed(block.data(), static_cast<std::size_t>(got))) break;
            // A short read means a pipe or terminal that is slow to fill: what is decoded
            // so far goes out now rather than when the buffer is full.
            if (static_cast<std::size_t>(got) < block.size()) decoder.flush();
            if (decoder.sinkRefused()) break;
        }
        decoder.finish();
        result.decoded.lineCount = decoder.lineCount();
        result.decoded.endsInsideLine = decoder.endsInsideLine();
        result.decoded.sinkRefused = decoder.sinkRefused();
        if (decoder.sinkRefused()) result.status = SourceFileStatus::Stopped;
    } catch (const std::bad_alloc&) {
        result.status = SourceFileStatus::ReadError;
        result.error = {FileErrorKind::OutOfMemory, 0, FileOperation::Read};
    }
    FileError ignored;  // nothing was written, so closing cannot lose anything
    file.close(ignored);
    return result;
}

}  // namespace

SourceFileResult decodeSourceFile(const std::string& path, bool includeLineNumbers,
                                  const TextSink& sink, RecordKernel kernel,
                                  DecoderBuffer* buffer) {
    SourceFileResult result;
    File file = File::openSourceForReading(path, result.error);
    return decodeOpenFile(file, includeLineNumbers, sink, kernel, buffer, std::move(result));
}

SourceFileResult decodeSourceFile(const std::string& path, bool includeLineNumbers,
                                  RecordKernel kernel) {
    SourceFileResult result;
    File file = File::openSourceForReading(path, result.error);
    DecodedText text;
    if (file.isOpen()) reserveText(text, file.size());
    result = decodeOpenFile(
        file, includeLineNumbers,
        [&text](const char* data, std::size_t size) {
            text.append(data, size);
            return true;
        },
        kernel, nullptr, std::move(result));
    result.decoded.text = std::move(text);
    return result;
}

SourceFileResult decodeStandardInput(bool includeLineNumbers, const TextSink& sink,
                                     RecordKernel kernel, DecoderBuffer* buffer) {
    SourceFileResult result;
    File input = File::standardInput(result.error);
    return decodeOpenFile(input, includeLineNumbers, sink, kernel, buffer, std::move(result));
}

}  // namespace z80
