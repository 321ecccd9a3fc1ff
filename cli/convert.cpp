#include "cli/convert.h"

#include "cli/decoder_buffers.h"
#include "cli/line_ends.h"
#include "cli/messages.h"
#include "cli/output_folder.h"
#include "cli/overlapped_writer.h"
#include "files/decoded_text_file.h"
#include "files/source_file.h"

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
    DecodedTextFile output;
    bool begun = false;
    // The new FILE.txt is begun with the first piece of text, once the source is open, so
    // a source that cannot be opened leaves nothing behind. A batch is not synced file by
    // file: that would cost many times the conversion itself.
    OverlappedWriter writer([&](const char* data, std::size_t size, FileError& error) {
        if (!begun) {
            begun = true;
            output =
                outputFolder != nullptr
                    ? outputFolder->begin(relative, error)
                    : DecodedTextFile::begin(path, DecodedTextFile::Durability::Ordinary, error);
        }
        return output.isOpen() && output.write(data, size, error);
    });
    LineEndFilter lineEnds(options.lfLineEnds);
    PooledDecoderBuffer buffer;
    const SourceFileResult source = decodeSourceFile(
        path, options.lineNumbers,
        [&](const char* data, std::size_t size) {
            const std::string_view text = lineEnds.apply(data, size);
            return writer.put(text.data(), text.size());
        },
        bestKernel(), buffer.get());
    outcome.messages = messagesAboutSource(path, source, options);
    // Even an empty text is begun, so that it is saved as its one line end. A text that
    // is not saved is discarded with output, if it was begun.
    FileError error;
    outcome.done = shouldSaveDecodedText(source) && writer.put("", 0);
    const auto lineEnd =
        options.lfLineEnds ? DecodedTextFile::LineEnd::Lf : DecodedTextFile::LineEnd::CrLf;
    outcome.done = writer.finish(error) && outcome.done && output.save(error, lineEnd);
    // A source that could not be read has said so: its output was never to be saved.
    if (!outcome.done) {
        if (source.error.kind == FileErrorKind::None)
            outcome.messages += messageLine(outputPath, error);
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
    LineEndFilter lineEnds(options.lfLineEnds);
    auto put = [&](const char* data, std::size_t size) {
        const std::string_view text = lineEnds.apply(data, size);
        return writer.put(text.data(), text.size());
    };
    const bool lineNumbers = options.lineNumbers;
    PooledDecoderBuffer buffer;
    const SourceFileResult source =
        path == "-" ? decodeStandardInput(lineNumbers, put, bestKernel(), buffer.get())
                    : decodeSourceFile(path, lineNumbers, put, bestKernel(), buffer.get());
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
