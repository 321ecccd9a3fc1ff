#include "cli/convert.h"

#include "cli/decoder_buffers.h"
#include "cli/messages.h"
#include "cli/output_folder.h"
#include "cli/recursive_walk.h"
#include "files/decoded_text_file.h"
#include "files/overlapped_writer.h"
#include "files/source_stream.h"

namespace z80::cli {
namespace {

// What the converter says about the source itself: why it could not be read, or, but
// under -q, that a source read whole ends inside a line.
std::string messagesAboutSource(const std::string& path, const SourceFileResult& source,
                                const Options& options) {
    if (source.error.kind != FileErrorKind::None) return messageLine(path, source.error);
    if (source.status == SourceFileStatus::Decoded && source.decoded.endsInsideLine &&
        options.verbosity != Verbosity::Quiet)
        return messageLine(path, "warning: ends inside a line (truncated?)");
    return {};
}

// What the stream opens: a source found in a walk inside the folder the walk holds, not
// by its path, so that no folder swapped for a link meanwhile leads anywhere else.
void openThroughFolder(const Source& source, StreamRequest& request) {
    if (source.folder == nullptr) return;
    request.open = [&source](FileError& error) {
        return source.folder->openSource(source.name, error);
    };
}

}  // namespace

Outcome convertToFile(const Source& source, const Options& options,
                      const OutputFolder* outputFolder) {
    const std::string& path = source.path;
    const std::string& relative = source.relative;
    Outcome outcome;
    const std::string outputPath =
        outputFolder != nullptr ? outputFolder->textFilePathOf(relative) : textFilePathFor(path);
    PooledDecoderBuffer buffer;
    StreamRequest request;
    request.path = path;
    request.includeLineNumbers = options.lineNumbers;
    request.lineEnd =
        options.lfLineEnds ? DecodedTextFile::LineEnd::Lf : DecodedTextFile::LineEnd::CrLf;
    request.save.wanted = true;
    // A batch is not synced file by file: that would cost many times the conversion itself.
    request.save.durability = DecodedTextFile::Durability::Ordinary;
    openThroughFolder(source, request);
    if (outputFolder != nullptr) {
        request.save.begin = [&](FileError& error, GiveUpToken*) {
            return outputFolder->begin(relative, error);
        };
    } else if (source.folder != nullptr) {
        // FILE.txt in the folder the walk holds, beside its source.
        request.save.begin = [&](FileError& error, GiveUpToken* token) {
            return DecodedTextFile::begin(source.folder->openInside(".", false, error),
                                          textFilePathFor(source.name), outputPath,
                                          DecodedTextFile::Durability::Ordinary, error, token);
        };
    }
    request.opened = [&outcome](std::int64_t size) {
        outcome.bytes = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    };
    request.buffer = buffer.get();
    const StreamResult stream = streamSourceFile(request);
    const SourceFileResult& read = stream.source;
    outcome.messages = messagesAboutSource(path, read, options);
    outcome.done = stream.saved;
    // A source that could not be read has said so: its output was never to be saved.
    if (!outcome.done) {
        if (read.error.kind == FileErrorKind::None)
            outcome.messages += messageLine(outputPath, stream.saveError);
    } else if (options.verbosity == Verbosity::Verbose) {
        outcome.messages += messageLine(path, "saved as " + shownPath(outputPath));
    }
    return outcome;
}

Outcome convertToOutput(const Source& from, const Options& options, File& output) {
    const std::string& path = from.path;
    Outcome outcome;
    // Reading a file while appending its own text to it would never end.
    if (path == "-" ? standardInputIsStandardOutput() : isStandardOutput(path)) {
        outcome.done = false;
        outcome.messages = messageLine(path, "input file is output file");
        return outcome;
    }
    OverlappedWriter writer([&](const char* data, std::size_t size, FileError& error) {
        return output.writeAll(data, size, error);
    });
    PooledDecoderBuffer buffer;
    StreamRequest request;
    request.path = path;
    request.standardInput = path == "-";
    openThroughFolder(from, request);
    request.includeLineNumbers = options.lineNumbers;
    request.lineEnd =
        options.lfLineEnds ? DecodedTextFile::LineEnd::Lf : DecodedTextFile::LineEnd::CrLf;
    request.sink = [&writer](const char* data, std::size_t size) { return writer.put(data, size); };
    request.opened = [&outcome](std::int64_t size) {
        outcome.bytes = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    };
    request.buffer = buffer.get();
    const SourceFileResult source = streamSourceFile(request).source;
    FileError error;
    if (!writer.finish(error)) {
        outcome.done = false;
        outcome.messages += messageLine("standard output", error);
        return outcome;
    }
    outcome.messages = messagesAboutSource(path, source, options);
    outcome.done = source.error.kind == FileErrorKind::None;
    return outcome;
}

}  // namespace z80::cli
