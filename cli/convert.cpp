#include "convert.h"

#include "file_replacement.h"
#include "messages.h"
#include "source_decoder.h"

namespace z80::cli {
namespace {

// The messages for the decoder's side of a conversion; false when it failed.
bool noteDecoding(const std::string& path, const DecodeResult& decoded, Outcome& outcome) {
    if (decoded.status == DecodeStatus::CannotOpen || decoded.status == DecodeStatus::ReadError) {
        outcome.messages += messageLine(path, decoded.reason);
        return false;
    }
    if (decoded.status == DecodeStatus::Decoded && decoded.endsInsideLine)
        outcome.messages += messageLine(path, "warning: ends inside a line (truncated?)");
    return true;
}

}  // namespace

Outcome convertToFile(const std::string& path, bool lineNumbers) {
    Outcome outcome;
    const std::string outputPath = path + ".txt";
    FileReplacement output;
    std::string writeReason;
    bool begun = false;
    // The new FILE.txt is begun with the first piece of text, once the source is open, so
    // a source that cannot be opened leaves nothing behind.
    auto write = [&](const char* data, std::size_t size) {
        if (!begun) {
            begun = true;
            output = FileReplacement::begin(outputPath, writeReason);
        }
        return output.isOpen() && output.write(data, size, writeReason);
    };
    const DecodeResult decoded = decodeSourceFile(path, lineNumbers, write);
    if (!noteDecoding(path, decoded, outcome)) {
        outcome.done = false;
        return outcome;  // output, if begun, is discarded with what it holds
    }
    static constexpr char kLineEnd[] = {'\r', '\n'};
    outcome.done = decoded.status == DecodeStatus::Decoded && write(kLineEnd, sizeof kLineEnd) &&
                   output.commit(writeReason);
    if (!outcome.done) outcome.messages += messageLine(outputPath, writeReason);
    return outcome;
}

Outcome convertToOutput(const std::string& path, bool lineNumbers, File& output) {
    Outcome outcome;
    std::string writeReason;
    auto write = [&](const char* data, std::size_t size) {
        return output.writeAll(data, size, writeReason);
    };
    const DecodeResult decoded = path == "-" ? decodeStandardInput(lineNumbers, write)
                                             : decodeSourceFile(path, lineNumbers, write);
    if (decoded.status == DecodeStatus::Stopped) {
        outcome.done = false;
        outcome.messages += messageLine("standard output", writeReason);
        return outcome;
    }
    outcome.done = noteDecoding(path, decoded, outcome);
    return outcome;
}

}  // namespace z80::cli
