#include "cli/convert.h"

#include "cli/line_ends.h"
#include "cli/messages.h"
#include "cli/output_folder.h"
#include "cli/overlapped_writer.h"
#include "files/decoded_text_file.h"
#include "files/process_setup.h"
#include "files/source_file.h"

namespace z80::cli {
namespace {

// The messages for the decoder's side of a conversion; false when it failed.
bool noteDecoding(const std::string& path, const DecodeResult& decoded, Outcome& outcome,
                  const Options& options) {
    if (decoded.status == DecodeStatus::CannotOpen || decoded.status == DecodeStatus::ReadError) {
        outcome.messages += messageLine(path, decoded.reason);
        return false;
    }
    if (decoded.status == DecodeStatus::Decoded && decoded.endsInsideLine &&
        options.verbosity != Verbosity::Quiet)
        outcome.messages += messageLine(path, "warning: ends inside a line (truncated?)");
    return true;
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
    OverlappedWriter writer([&](const char* data, std::size_t size, std::string& reason) {
        if (!begun) {
            begun = true;
            output =
                outputFolder != nullptr
                    ? outputFolder->begin(relative, reason)
                    : DecodedTextFile::begin(path, DecodedTextFile::Durability::Ordinary, reason);
        }
        return output.isOpen() && output.write(data, size, reason);
    });
    LineEndFilter lineEnds(options.lfLineEnds);
    const DecodeResult decoded =
        decodeSourceFile(path, options.lineNumbers, [&](const char* data, std::size_t size) {
            const std::string_view text = lineEnds.apply(data, size);
            return writer.put(text.data(), text.size());
        });
    std::string writeReason;
    if (!noteDecoding(path, decoded, outcome, options)) {
        writer.finish(writeReason);
        outcome.done = false;
        return outcome;  // output, if begun, is discarded with what it holds
    }
    // Even an empty text is begun, so that it is saved as its one CR LF.
    outcome.done = isDecodedTextSaved(decoded) && writer.put("", 0);
    const auto lineEnd =
        options.lfLineEnds ? DecodedTextFile::LineEnd::Lf : DecodedTextFile::LineEnd::CrLf;
    outcome.done = writer.finish(writeReason) && outcome.done && output.save(writeReason, lineEnd);
    if (!outcome.done)
        outcome.messages += messageLine(outputPath, writeReason);
    else if (options.verbosity == Verbosity::Verbose)
        outcome.messages += messageLine(path, "saved as " + shownPath(outputPath));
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
    OverlappedWriter writer([&](const char* data, std::size_t size, std::string& reason) {
        return output.writeAll(data, size, reason);
    });
    LineEndFilter lineEnds(options.lfLineEnds);
    auto put = [&](const char* data, std::size_t size) {
        const std::string_view text = lineEnds.apply(data, size);
        return writer.put(text.data(), text.size());
    };
    const bool lineNumbers = options.lineNumbers;
    const DecodeResult decoded = path == "-" ? decodeStandardInput(lineNumbers, put)
                                             : decodeSourceFile(path, lineNumbers, put);
    std::string writeReason;
    if (!writer.finish(writeReason)) {
        outcome.done = false;
        outcome.messages += messageLine("standard output", writeReason);
        return outcome;
    }
    outcome.done = noteDecoding(path, decoded, outcome, options);
    return outcome;
}

}  // namespace z80::cli
