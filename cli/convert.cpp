#include "cli/convert.h"

#include "cli/decoder_buffers.h"
#include "cli/messages.h"
#include "cli/overlapped_writer.h"
#include "files/decoded_text_file.h"
#include "files/source_file.h"

namespace z80::cli {
namespace {

// What the converter says about the source itself: why it could not be read, or that a
// source read whole ends inside a line.
std::string messagesAboutSource(const std::string& path, const SourceFileResult& source) {
    if (source.error.kind != FileErrorKind::None) return messageLine(path, source.error);
    if (source.status == SourceFileStatus::Decoded && source.decoded.endsInsideLine)
        return messageLine(path, "warning: ends inside a line (truncated?)");
    return {};
}

}  // namespace

Outcome convertToFile(const std::string& path, bool lineNumbers) {
    Outcome outcome;
    const std::string outputPath = textFilePathFor(path);
    DecodedTextFile output;
    bool begun = false;
    // The new FILE.txt is begun with the first piece of text, once the source is open, so
    // a source that cannot be opened leaves nothing behind. A batch is not synced file by
    // file: that would cost many times the conversion itself.
    OverlappedWriter writer([&](const char* data, std::size_t size, FileError& error) {
        if (!begun) {
            begun = true;
            output = DecodedTextFile::begin(path, DecodedTextFile::Durability::Ordinary, error);
        }
        return output.isOpen() && output.write(data, size, error);
    });
    PooledDecoderBuffer buffer;
    const SourceFileResult source = decodeSourceFile(
        path, lineNumbers,
        [&](const char* data, std::size_t size) { return writer.put(data, size); }, buffer.get());
    outcome.messages = messagesAboutSource(path, source);
    // Even an empty text is begun, so that it is saved as its one CR LF. A text that is
    // not saved is discarded with output, if it was begun.
    FileError error;
    outcome.done = shouldSaveDecodedText(source) && writer.put("", 0);
    outcome.done = writer.finish(error) && outcome.done && output.save(error);
    // A source that could not be read has said so: its output was never to be saved.
    if (!outcome.done && source.error.kind == FileErrorKind::None)
        outcome.messages += messageLine(outputPath, error);
    return outcome;
}

Outcome convertToOutput(const std::string& path, bool lineNumbers, File& output) {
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
    auto put = [&](const char* data, std::size_t size) { return writer.put(data, size); };
    PooledDecoderBuffer buffer;
    const SourceFileResult source = path == "-"
                                        ? decodeStandardInput(lineNumbers, put, buffer.get())
                                        : decodeSourceFile(path, lineNumbers, put, buffer.get());
    FileError error;
    if (!writer.finish(error)) {
        outcome.done = false;
        outcome.messages += messageLine("standard output", error);
        return outcome;
    }
    outcome.messages = messagesAboutSource(path, source);
    outcome.done = source.error.kind == FileErrorKind::None;
    return outcome;
}

}  // namespace z80::cli
