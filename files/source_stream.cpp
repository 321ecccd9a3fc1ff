#include "files/source_stream.h"

#include <array>
#include <new>
#include <string_view>

#include "files/file_access.h"
#include "files/line_ends.h"
#include "files/parallel_decode.h"
#include "files/step_faults.h"
#include "files/streamed_save.h"

namespace z80 {
namespace {

// The source is read in the decoder's blocks: one page, which every file system serves
// well.
constexpr std::size_t kReadSize = kSourceBlockSize;

// A text saved as it is decoded moves at the pace of the one thread that writes FILE.txt:
// a system takes a file's writes one at a time (Linux: some 3 GB/s of text into its
// cache), which a few threads decoding some 2 GB/s of text each keep ahead of. More would
// only touch more memory and wake more often: on the 64 MiB dense source, FILE written in
// 0.8 to 0.9 of the time with 4 helpers rather than 14 (cli_bench).
constexpr unsigned kHelpersBesideASave = 4;

bool givenUp(const StreamRequest& request) {
    return request.token != nullptr && request.token->isGivenUp();
}

// Reads file to its end (or until nothing wants more of its text) through decoder.
void readAll(File& file, SourceDecoder& decoder, const StreamRequest& request,
             SourceFileResult& result) {
    std::array<std::uint8_t, kReadSize> block;
    while (!givenUp(request)) {
        const std::ptrdiff_t got = stepAllowed(FileStep::Read, request.path, result.error)
                                       ? file.read(block.data(), block.size(), result.error)
                                       : -1;
        if (got < 0) result.status = SourceFileStatus::ReadError;
        if (got <= 0) return;
        if (request.progress != nullptr) request.progress->add(static_cast<std::uint64_t>(got));
        if (!decoder.feed(block.data(), static_cast<std::size_t>(got))) return;
        // A short read means a pipe or terminal that is slow to fill: what is decoded so
        // far goes out now rather than when the buffer is full.
        if (static_cast<std::size_t>(got) < block.size()) decoder.flush();
        if (decoder.sinkRefused()) return;
    }
}

}  // namespace

StreamResult streamSourceFile(const StreamRequest& request) {
    StreamResult stream;
    SourceFileResult& result = stream.source;
    File file;
    if (request.standardInput) {
        file = File::standardInput(result.error);
    } else if (stepAllowed(FileStep::Open, request.path, result.error)) {
        file = request.open ? request.open(result.error)
                            : File::openSourceForReading(request.path, result.error);
    }
    if (!file.isOpen()) {
        result.status = SourceFileStatus::CannotOpen;
        return stream;
    }
    // Asked once: a small source costs little more than its system calls.
    const std::int64_t sourceSize = file.size();
    if (request.opened) request.opened(sourceSize);
    StreamedSave save(request.path, request.save, request.token, request.progress);
    bool sinkWants = static_cast<bool>(request.sink);
    LineEndFilter lineEnds(request.lineEnd == DecodedTextFile::LineEnd::Lf);
    try {
        const TextSink put = [&](const char* data, std::size_t size) {
            const std::string_view text = lineEnds.apply(data, size);
            if (sinkWants) sinkWants = request.sink(text.data(), text.size());
            save.put(text.data(), text.size());
            return (sinkWants || save.wanted()) && !givenUp(request);
        };
        if (!request.standardInput && !request.oneThread && worthDecodingInParallel(sourceSize)) {
            // The helpers decode ahead while this thread joins and writes: a thread of the
            // save's own would only add one more copy of the text on the way to the file.
            // Not where the join decodes alone, nor for a synced save, whose writing waits
            // for the storage stretch by stretch: its thread writes while this one joins.
            const bool synced = request.save.durability == DecodedTextFile::Durability::Synced;
            save.overlapWrites(synced);
            ParallelDecode how;
            if (request.save.wanted) how.helpersAtMost = kHelpersBesideASave;
            how.joiningAlone = [&save, synced](bool alone) { save.overlapWrites(alone || synced); };
            result = decodeInParallel(
                [&](std::uint8_t* buffer, std::size_t size, std::uint64_t offset,
                    FileError& error) -> std::ptrdiff_t {
                    if (givenUp(request)) return 0;
                    if (!stepAllowed(FileStep::Read, request.path, error)) return -1;
                    const std::ptrdiff_t got = file.readAt(buffer, size, offset, error);
                    if (got > 0 && request.progress != nullptr)
                        request.progress->add(static_cast<std::uint64_t>(got));
                    return got;
                },
                request.includeLineNumbers, put, request.kernel, how);
        } else {
            SourceDecoder decoder(request.includeLineNumbers, put, request.kernel, request.buffer);
            readAll(file, decoder, request, result);
            decoder.finish();
            result.decoded.lineCount = decoder.lineCount();
            result.decoded.endsInsideLine = decoder.endsInsideLine();
            result.decoded.sinkRefused = decoder.sinkRefused();
            if (decoder.sinkRefused()) result.status = SourceFileStatus::Stopped;
        }
        if (givenUp(request) && result.status == SourceFileStatus::Decoded)
            result.status = SourceFileStatus::Stopped;
    } catch (const std::bad_alloc&) {
        result.status = SourceFileStatus::ReadError;
        result.error = {FileErrorKind::OutOfMemory, 0, FileOperation::Read};
    }
    FileError ignored;  // nothing was written to the source, so closing cannot lose anything
    file.close(ignored);
    stream.saved = save.finish(shouldSaveDecodedText(result), request.lineEnd, stream.saveError);
    return stream;
}

}  // namespace z80
