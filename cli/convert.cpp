#include "cli/convert.h"

#include "cli/decoder_buffers.h"
#include "cli/messages.h"
#include "cli/output_folder.h"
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

}  // namespace

Outcome convertToFile(const std::string& path, const Options& options,
                      const OutputFolder* outputFolder, const std::string& relative) {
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
    if (outputFolder != nullptr)
        request.save.begin = [&](FileError& error, GiveUpToken*) {
            return outputFolder->begin(relative, error);
        };
    request.buffer = buffer.get();
    const StreamResult stream = streamSourceFile(request);
    const SourceFileResult& source = stream.source;
    outcome.messages = messagesAboutSource(path, source, options);
    outcome.done = stream.saved;
    // A source that could not be read has said so: its output was never to be saved.
    if (!outcome.done) {
        if (source.error.kind == FileErrorKind::None)
            outcome.messages += messageLine(outputPath, stream.saveError);
    } else if (options.verbosity == Verbosity::Verbose) {
        outcome.messages += messageLine(path, "saved as " + shownPath(outputPath));
    }
    return outcome;
}

Outcome convertToOutput(const std::string& path, const Options& options, File& output) {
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
    request.includeLineNumbers = options.lineNumbers;
    request.lineEnd =
        options.lfLineEnds ? DecodedTextFile::LineEnd::Lf : DecodedTextFile::LineEnd::CrLf;
    request.sink = [&writer](const char* data, std::size_t size) { return writer.put(data, size); };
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
