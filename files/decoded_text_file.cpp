#include "files/decoded_text_file.h"

namespace z80 {

std::string textFilePathFor(const std::string& sourcePath) {
    return sourcePath + ".txt";
}

bool isDecodedTextSaved(const DecodeResult& decoded) {
    return decoded.status == DecodeStatus::Decoded;
}

namespace {

// The callers show the words only; the kinds stay below this seam.
bool saysWhy(bool done, const FileError& error, std::string& reason) {
    if (!done) reason = textOf(error);
    return done;
}

}  // namespace

DecodedTextFile DecodedTextFile::begin(const std::string& sourcePath, Durability durability,
                                       std::string& reason) {
    DecodedTextFile file;
    FileError error;
    file.output_ = FileReplacement::begin(textFilePathFor(sourcePath), durability, error);
    saysWhy(file.output_.isOpen(), error, reason);
    return file;
}

DecodedTextFile DecodedTextFile::begin(Folder folder, const std::string& name,
                                       const std::string& path, Durability durability,
                                       std::string& reason) {
    DecodedTextFile file;
    FileError error;
    file.output_ = FileReplacement::begin(std::move(folder), name, path, durability, error);
    saysWhy(file.output_.isOpen(), error, reason);
    return file;
}

bool DecodedTextFile::write(const void* data, std::size_t size, std::string& reason) {
    FileError error;
    return saysWhy(output_.write(data, size, error), error, reason);
}

bool DecodedTextFile::save(std::string& reason, LineEnd lineEnd) {
    static constexpr char kLineEnd[] = {'\r', '\n'};
    const std::size_t length = lineEnd == LineEnd::CrLf ? 2 : 1;  // LF: the last byte alone
    FileError error;
    return saysWhy(output_.write(kLineEnd + 2 - length, length, error) && output_.commit(error),
                   error, reason);
}

ExportResult exportDecodedText(const std::string& droppedPath, const DecodedText& text) {
    ExportResult result;
    result.outputPath = textFilePathFor(droppedPath);
    DecodedTextFile output =
        DecodedTextFile::begin(droppedPath, DecodedTextFile::Durability::Synced, result.reason);
    result.saved = output.isOpen() &&
                   (text.empty() || output.write(text.data(), text.size(), result.reason)) &&
                   output.save(result.reason);
    return result;
}

ExportResult exportDecodedText(const std::string& droppedPath, const DecodeResult& decoded) {
    if (isDecodedTextSaved(decoded)) return exportDecodedText(droppedPath, decoded.text);
    ExportResult result;
    result.outputPath = textFilePathFor(droppedPath);
    result.reason = decoded.reason;
    return result;
}

}  // namespace z80
