#include "files/source_file.h"

#include <cstdint>
#include <exception>
#include <new>

#include "files/file_access.h"
#include "files/source_stream.h"

namespace z80 {
namespace {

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

// The stream of a source into sink alone, nothing saved.
SourceFileResult decodeInto(const std::string& path, bool standardInput, bool includeLineNumbers,
                            const TextSink& sink, RecordKernel kernel, DecoderBuffer* buffer) {
    StreamRequest request;
    request.path = path;
    request.standardInput = standardInput;
    request.includeLineNumbers = includeLineNumbers;
    request.sink = sink;
    request.kernel = kernel;
    request.buffer = buffer;
    return streamSourceFile(request).source;
}

}  // namespace

SourceFileResult decodeSourceFile(const std::string& path, bool includeLineNumbers,
                                  const TextSink& sink, RecordKernel kernel,
                                  DecoderBuffer* buffer) {
    return decodeInto(path, false, includeLineNumbers, sink, kernel, buffer);
}

SourceFileResult decodeSourceFile(const std::string& path, bool includeLineNumbers,
                                  RecordKernel kernel) {
    DecodedText text;
    StreamRequest request;
    request.path = path;
    request.includeLineNumbers = includeLineNumbers;
    request.opened = [&text](std::int64_t size) { reserveText(text, size); };
    request.sink = [&text](const char* data, std::size_t size) {
        text.append(data, size);
        return true;
    };
    request.kernel = kernel;
    SourceFileResult result = streamSourceFile(request).source;
    result.decoded.text = std::move(text);
    return result;
}

SourceFileResult decodeStandardInput(bool includeLineNumbers, const TextSink& sink,
                                     RecordKernel kernel, DecoderBuffer* buffer) {
    return decodeInto({}, true, includeLineNumbers, sink, kernel, buffer);
}

}  // namespace z80
