#include "files/decoded_text_file.h"

namespace z80 {

std::string textFilePathFor(const std::string& sourcePath) {
    return sourcePath + ".txt";
}

bool isDecodedTextSaved(const DecodeResult& decoded) {
    return decoded.status == DecodeStatus::Decoded;
}

DecodedTextFile DecodedTextFile::begin(const std::string& sourcePath, Durability durability,
                                       std::string& reason) {
    DecodedTextFile file;
    file.output_ = FileReplacement::begin(textFilePathFor(sourcePath), durability, reason);
    return file;
}

bool DecodedTextFile::save(std::string& reason) {
    static constexpr char kLineEnd[] = {'\r', '\n'};
    return output_.write(kLineEnd, sizeof kLineEnd, reason) && output_.commit(reason);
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
